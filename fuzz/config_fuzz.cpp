// Fuzzes the reading of TAVIRON.CFG: any bytes either fail under the
// configuration's failure mode or give nine values, none of them a comment
// and none holding a line end.
#include <string>

#include "door/startup/config.h"
#include "fuzz/fuzz_check.h"

using namespace taviron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FakeSession fake;
  fake.machine.files.Put("TAVIRON.CFG", fuzz::Bytes(data, size));
  fake.session.failureMode = FailureMode::ConfigFileError;
  if (!fuzz::Completes(fake.session, FailureMode::ConfigFileError, startup::ReadDoorConfig)) {
    return 0;
  }
  const DoorConfig& c = fake.session.config;
  for (const std::string* value :
       {&c.bbsName, &c.unusedValue, &c.systemDir, &c.workDir, &c.biModemDir, &c.biModemLog,
        &c.nodeNumber, &c.yellStart, &c.yellEnd}) {
    FUZZ_REQUIRE(value->find('\n') == std::string::npos);
    FUZZ_REQUIRE(value->empty() || value->front() != ';');
  }
  // Nine values cannot come from fewer than nine line ends or a last line.
  FUZZ_REQUIRE(size >= 8);
  return 0;
}
