// Which pages may open a caller's line: the Origin against the Host, with
// default ports, case, malformed origins and the sysop's allowed list.
#include "programs/taviron-telnetd/origin_check.h"

#include <gtest/gtest.h>

namespace taviron::telnetd {
namespace {

struct OriginCase {
  const char* origin;
  const char* host;
  std::vector<std::string> allowed;
  bool expected;
};

TEST(OriginCheck, TheOriginMustNameTheHostUnlessAllowed) {
  const OriginCase cases[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", {}, true},
      {"http://127.0.0.1:8080", "127.0.0.1:8081", {}, false},
      {"http://evil.example", "bbs.example.org", {}, false},
      // A default port written or not, in either header.
      {"https://bbs.example.org", "bbs.example.org", {}, true},
      {"https://bbs.example.org", "bbs.example.org:443", {}, true},
      {"https://bbs.example.org:443", "bbs.example.org", {}, true},
      {"http://bbs.example.org", "bbs.example.org:80", {}, true},
      {"http://bbs.example.org", "bbs.example.org:443", {}, false},
      {"HTTP://BBS.Example.ORG", "bbs.example.org", {}, true},
      {"http://[::1]:2323", "[::1]:2323", {}, true},
      {"http://[::1]:2323", "[::2]:2323", {}, false},
      // A host name that only ends or begins like the real one.
      {"http://bbs.example.org.evil.example", "bbs.example.org", {}, false},
      {"http://evilbbs.example.org", "bbs.example.org", {}, false},
      // Malformed origins are refused; a missing one is no browser page.
      {"null", "bbs.example.org", {}, false},
      {"file://", "bbs.example.org", {}, false},
      {"http://bbs.example.org/path", "bbs.example.org", {}, false},
      {"http://user@bbs.example.org", "bbs.example.org", {}, false},
      {"http://bbs.example.org:99999x", "bbs.example.org", {}, false},
      {"http://", "", {}, false},
      {"", "bbs.example.org", {}, true},
      // The sysop's list.
      {"https://www.example.org", "bbs.example.org", {"https://www.example.org"}, true},
      {"https://WWW.example.org", "bbs.example.org", {"https://www.example.org"}, true},
      {"https://other.example.org", "bbs.example.org", {"https://www.example.org"}, false},
      {"https://anything.example", "bbs.example.org", {"*"}, true},
  };
  for (const OriginCase& c : cases) {
    EXPECT_EQ(OriginAllowed(c.origin, c.host, c.allowed), c.expected)
        << "Origin " << c.origin << ", Host " << c.host;
  }
}

}  // namespace
}  // namespace taviron::telnetd
