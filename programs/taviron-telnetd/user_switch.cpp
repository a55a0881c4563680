// Dropping root for the listening adapter, checked to be for good.
#include "programs/taviron-telnetd/user_switch.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "layers/command_line/command_line.h"

namespace taviron::telnetd {

bool BecomeUser(const std::string& user, std::string& error) {
  passwd entry{};
  passwd* found = nullptr;
  // The strings in `entry` point into this buffer, so it has to outlive the last use of pw_name
  // and pw_dir below.
  std::vector<char> buffer(16384);
  int failed = ::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (found == nullptr) {
    // A number is tried only when no account has that name. The upper bound leaves out 4294967295,
    // which as a uid_t is -1, no real user.
    if (const auto uid = command_line::WholeNumber(user, 0, 4294967294L))
      failed = ::getpwuid_r(static_cast<uid_t>(*uid), &entry, buffer.data(), buffer.size(), &found);
  }
  if (found == nullptr) {
    error = "--user " + user + ": " + (failed != 0 ? std::strerror(failed) : "no such user");
    return false;
  }
  // Both ids must match: a process with only its effective id changed could still go back to the
  // real one.
  if (::geteuid() == entry.pw_uid && ::getuid() == entry.pw_uid) return true;
  if (::geteuid() != 0) {
    error = "--user " + user + ": only root can become another user";
    return false;
  }
  // The order matters: setting the groups needs root, which setuid() gives up, so the user id goes
  // last.
  if (::initgroups(entry.pw_name, entry.pw_gid) != 0 || ::setgid(entry.pw_gid) != 0 ||
      ::setuid(entry.pw_uid) != 0) {
    error = "--user " + user + ": " + std::strerror(errno);
    return false;
  }
  // A user id that can be changed back was not given up.
  if (entry.pw_uid != 0 && ::setuid(0) == 0) {
    error = "--user " + user + ": root could be taken back";
    return false;
  }
  ::setenv("HOME", entry.pw_dir, 1);
  ::setenv("USER", entry.pw_name, 1);
  ::setenv("LOGNAME", entry.pw_name, 1);
  return true;
}

}  // namespace taviron::telnetd
