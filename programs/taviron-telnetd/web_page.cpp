// The page's files and its title. The name in TAVIRON.CFG is in code page
// 437, as the door shows it; the page is UTF-8.
#include "programs/taviron-telnetd/web_page.h"

#include <filesystem>
#include <fstream>

#include "layers/platform/linux/terminal/cp437.h"
#include "layers/process/child_process.h"

namespace taviron::telnetd {

// Finds the folder of the built page, reads the BBS's name from the node's configuration and puts
// it into the page's text. The name is converted to UTF-8 when read and escaped only when
// inserted, so BbsName returns it unescaped.
std::string WebRoot() {
  const std::string beside = process::ProgramBesideSelf("web");
  std::error_code failed;
  // With an error code the check does not throw; a failure counts as no page there.
  if (std::filesystem::is_regular_file(beside + "/index.html", failed)) return beside;
  return TAVIRON_WEB_DIR;
}

std::string BbsName(const std::string& nodeDirectory) {
  std::ifstream config(nodeDirectory + "/TAVIRON.CFG", std::ios::binary);
  std::string line;
  while (std::getline(config, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == ';') continue;
    std::string name;
    for (const char byte : line) {
      // The cast keeps bytes above 127 positive where char is signed: 0x81 becomes 129, not -127.
      name += platform::linux_host::Cp437ToUtf8(static_cast<std::uint8_t>(byte));
    }
    return name;
  }
  return {};
}

std::string WithTitle(const std::string& page, const std::string& name) {
  std::string escaped;
  for (const char c : name) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  static constexpr std::string_view kMark = "@BBS_NAME@";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = page.find(kMark); at != std::string::npos; at = page.find(kMark, from)) {
    out.append(page, from, at - from);
    out += escaped;
    // The search goes on in `page` behind the mark, so a name that itself contains the mark is not
    // replaced again.
    from = at + kMark.size();
  }
  out.append(page, from);
  return out;
}

}  // namespace taviron::telnetd
