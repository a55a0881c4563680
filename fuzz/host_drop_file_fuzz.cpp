// Fuzzes the bridge's readers of the hosts' drop files. The first byte picks
// the file (DOOR.SYS, DOOR32.SYS, DORINFO1.DEF alone or with an EXITINFO.BBS
// made of the bytes after the first 0x00 0x00 pair). Whatever is accepted
// must give the door two files it reads without a failure: a name and city
// within their fields and free of control bytes, twelve CR LF lines, a speed
// the door serves; and a DOOR.SYS write-back that changes lines 29 and 30
// only.
#include <string>
#include <string_view>

#include "door/startup/caller_record.h"
#include "door/startup/drop_file.h"
#include "fuzz/fuzz_check.h"
#include "layers/door_files/door_files.h"
#include "programs/taviron-bridge/host_drop_file.h"

using namespace taviron;

namespace {

bool Clean(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return true;
}

std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Lines of a text without their ends, as the write-back check compares them.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"DOOR.SYS", "DOOR32.SYS", "DORINFO1.DEF", "DORINFO1.DEF"};
  const std::string name = kNames[data[0] % 4];
  std::string text = fuzz::Bytes(data + 1, size - 1);
  std::optional<std::string> record;
  if (data[0] % 4 == 3) {
    const auto split = text.find(std::string("\0\0", 2));
    if (split != std::string::npos) {
      record = text.substr(split + 2);
      text.resize(split);
    }
  }
  const bridge::ReadResult read = bridge::ReadHostDropFile(name, text, record);
  FUZZ_REQUIRE(read.call.has_value() != !read.error.empty());
  if (!read.call) return 0;
  const bridge::HostCall& call = *read.call;
  FUZZ_REQUIRE(call.userName.size() <= door_files::kNameField && Clean(call.userName));
  FUZZ_REQUIRE(call.city.size() <= door_files::kCityField && Clean(call.city));

  const std::string drop = door_files::DoorDropFile(call, "Fuzz BBS");
  FUZZ_REQUIRE(CountOf(drop, "\r\n") == 12 && CountOf(drop, "\n") == 12 &&
               CountOf(drop, "\r") == 12);
  const std::vector<std::uint8_t> bytes = door_files::DoorRecord(call);
  FUZZ_REQUIRE(bytes.size() >= door_files::kDailyLimitOffset + 2);

  // The door reads both files without a failure and sees what was read.
  fuzz::FakeSession fake;
  fake.session.config.nodeNumber = "1";
  fake.machine.files.Put("C:\\BBS\\EXITINFO.BBS", std::string(bytes.begin(), bytes.end()));
  fake.machine.files.Put("C:\\BBS\\DORINFO1.DEF", drop);
  FUZZ_REQUIRE(
      fuzz::Completes(fake.session, FailureMode::CallerRecordError, startup::ReadCallerRecord));
  FUZZ_REQUIRE(fuzz::Completes(fake.session, FailureMode::DropFileError, startup::ReadDropFile));
  FUZZ_REQUIRE(fake.session.caller.userName == call.userName);
  FUZZ_REQUIRE(fake.session.caller.dailyLimitKB > 0);
  const std::string& settings = fake.session.drop.lineSettings;
  const bool local = call.comm == bridge::CommType::Local;
  FUZZ_REQUIRE(local
                   ? settings == "0,N,8,1"
                   : settings == std::to_string(door_files::DoorLineSpeed(call.speed)) + ",N,8,1");

  if (call.format == bridge::DropFormat::DoorSys52 ||
      call.format == bridge::DropFormat::DoorSys31) {
    const auto raised = bridge::RaiseDoorSysCounters(text, 1, 2);
    FUZZ_REQUIRE(raised.has_value());
    const auto before = LinesOf(text);
    const auto after = LinesOf(*raised);
    FUZZ_REQUIRE(before.size() == after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (i != 28 && i != 29) FUZZ_REQUIRE(before[i] == after[i]);
    }
  }
  return 0;
}
