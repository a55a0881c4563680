// Giving up root: a listening adapter started as root (to bind port 23)
// becomes the sysop's BBS user before it accepts a call, so no door, start
// command or transfer program ever runs as root.
#pragma once

#include <string>

namespace taviron::telnetd {

// Becomes `user` (a name or a number): its groups, its group, then its user
// id, and HOME, USER and LOGNAME for the programs started later. Already
// being that user is fine; any other user needs root. False with `error`
// saying why.
bool BecomeUser(const std::string& user, std::string& error);

}  // namespace taviron::telnetd
