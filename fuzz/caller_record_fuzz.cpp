// Fuzzes the reading of EXITINFO.BBS, and the write-back of the counters that
// follows every transfer: a record that reads without failure and is written
// straight back keeps every byte, and the texts never exceed their fields.
// The rule the node check applies refuses exactly the records the door does.
#include <span>
#include <string>

#include "door/startup/caller_record.h"
#include "fuzz/fuzz_check.h"
#include "layers/node_check/caller_files.h"

using namespace taviron;

namespace {

constexpr char kRecordPath[] = "C:\\BBS\\EXITINFO.BBS";

// Reads the record under `mode`; false when the read failed.
bool ReadUnder(fuzz::FakeSession& fake, FailureMode mode) {
  fake.session.failureMode = mode;
  if (!fuzz::Completes(fake.session, mode, startup::ReadCallerRecord)) return false;
  const CallerRecord& caller = fake.session.caller;
  FUZZ_REQUIRE(caller.userName.size() <= 35);
  FUZZ_REQUIRE(caller.city.size() <= 25);
  return !fake.session.readErrorFlag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string original = fuzz::Bytes(data, size);

  // Reading on past every failure must not step outside the bytes either.
  fuzz::FakeSession lenient;
  lenient.machine.files.Put(kRecordPath, original);
  const bool cleanWalk = ReadUnder(lenient, FailureMode::FlagAndContinue);

  fuzz::FakeSession fake;
  fake.machine.files.Put(kRecordPath, original);
  const bool clean = ReadUnder(fake, FailureMode::CallerRecordError);
  FUZZ_REQUIRE(clean == cleanWalk);
  FUZZ_REQUIRE(clean == !node_check::CallerRecordFault(std::span<const std::uint8_t>(data, size)));
  if (!clean) return 0;
  // A record that reads cleanly reaches at least the daily limit.
  FUZZ_REQUIRE(size >= 453);
  startup::WriteCallerCounters(fake.session);
  FUZZ_REQUIRE(fake.machine.files.Get(kRecordPath) == original);
  return 0;
}
