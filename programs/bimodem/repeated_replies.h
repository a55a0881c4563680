// The caller's replies as the transfer program passes them on: a ZMODEM hex
// header that repeats the caller's header just before it, with nothing sent
// either way in between, is passed on once. A host that delivers a reply
// twice (ENiGMA½ does) would otherwise have sz answer it twice: after the
// last file a second ZFIN, at which the caller's rz throws away what it has
// read, the "OO" that closes the session among it, and then waits half a
// minute for it. A receiver that repeats itself on its own loses nothing by
// this: the sender has the first copy.
#pragma once

#include <string>
#include <string_view>

namespace taviron::bimodem {

class RepeatedReplies {
 public:
  // What of `fresh`, just read from the caller, goes on to the program.
  std::string Pass(std::string_view fresh);
  // The program sent the caller something: the caller's next header may
  // answer it, whatever it repeats.
  void ProgramSpoke() { last_.clear(); }

 private:
  std::string last_;  // the caller's last header, while nothing passed since
};

}  // namespace taviron::bimodem
