// The caller-service layer of the session fixtures.
#include "tests/support/caller_fixtures.h"

namespace taviron::fixtures {

// Runs in the constructor bodies of Connected and Spied, after their base has built the session.
// Fields not set here keep their earlier values, and a test may still change any of them before it
// calls the code it checks.
void PrepareCaller(Session& session, bool remote) {
  session.remoteMode = remote;
  session.config.bbsName = "Harbour Lights BBS";
  session.config.yellStart = "08:00";
  session.config.yellEnd = "22:00";
  session.caller.userName = "Ann Example";
  session.caller.city = "Faro";
  session.caller.securityLevel = 100;
  session.drop.portName = "COM1";
  session.drop.lineSettings = "2400,N,8,1";
  session.clock.minutesAllowed = 60;
  session.clock.minutesUsed = 0;
  session.clock.lastMinuteStamp = "12:00";
  session.statusLayout = StatusLayout::HotKeys;
  session.screenTag = ScreenTag::MainMenu;
}

}  // namespace taviron::fixtures
