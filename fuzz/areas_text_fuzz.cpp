// Fuzzes taviron-areas' two readers with the same bytes: the sysop's text
// form, and FLSEARCH.BBS / LIMITS.BBS as --list reads them. Whatever the text
// reader takes must write and read back unchanged; the binary reader must
// stop where the door's own loading stops and keep what it read.
#include <algorithm>
#include <string>

#include "door/areas/area_table.h"
#include "fuzz/fuzz_check.h"
#include "layers/area_files/area_records.h"
#include "programs/taviron-areas/area_text.h"

using namespace taviron;
using namespace taviron::areas_file;

namespace {

void CheckText(const std::string& text) {
  const ParsedText parsed = ParseAreaText(text);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (std::size_t i = 0; i < parsed.problems.size(); ++i) {
    FUZZ_REQUIRE(parsed.problems[i].line >= 1 && parsed.problems[i].line <= lines);
    FUZZ_REQUIRE(!parsed.problems[i].reason.empty());
    if (i > 0) FUZZ_REQUIRE(parsed.problems[i - 1].line <= parsed.problems[i].line);
  }
  if (!parsed.problems.empty()) return;
  for (const Area& area : parsed.list.areas) FUZZ_REQUIRE(!AreaProblem(area));
  const ParsedText again = ParseAreaText(FormatAreaText(parsed.list));
  FUZZ_REQUIRE(again.problems.empty());
  FUZZ_REQUIRE(again.list == parsed.list);
  const auto areas = DecodeAreas(EncodeAreas(parsed.list.areas));
  FUZZ_REQUIRE(!areas.stop && areas.records == parsed.list.areas);
  const auto limits = DecodeLimits(EncodeLimits(parsed.list.limits));
  FUZZ_REQUIRE(!limits.stop && limits.records == parsed.list.limits);
}

void CheckBinary(const std::string& bytes) {
  const auto areas = DecodeAreas(bytes);
  FUZZ_REQUIRE(areas.records.size() * kAreaRecordSize <= bytes.size());
  FUZZ_REQUIRE(areas.stop.has_value() == (areas.records.size() * kAreaRecordSize < bytes.size()));

  // The door, with room for every record the file could hold, takes as many.
  fuzz::FakeSession fake;
  fake.machine.memory.bytes = 384 * (bytes.size() / kAreaRecordSize + 1);
  areas::SizeTables(fake.session);
  fake.machine.files.Put("C:\\BBS\\FLSEARCH.BBS", bytes);
  areas::LoadAreaTable(fake.session);
  FUZZ_REQUIRE(static_cast<std::size_t>(fake.session.areas.count) == areas.records.size());

  const auto limits = DecodeLimits(bytes);
  FUZZ_REQUIRE(limits.records.size() == bytes.size() / kLimitsRecordSize);

  // What --list prints reads back as the same records when nothing was reported.
  AreaList list{areas.records, limits.records};
  FUZZ_REQUIRE(DecodeAreas(EncodeAreas(list.areas)).records == list.areas);
  const bool clean = std::none_of(list.areas.begin(), list.areas.end(),
                                  [](const Area& a) { return AreaProblem(a).has_value(); }) &&
                     AreaCountProblems(list.areas).empty() &&
                     LimitsOrderProblems(list.limits).empty();
  const ParsedText listed = ParseAreaText(FormatAreaText(list));
  FUZZ_REQUIRE(listed.problems.empty() == clean);
  if (clean) FUZZ_REQUIRE(listed.list == list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = fuzz::Bytes(data, size);
  CheckText(bytes);
  CheckBinary(bytes);
  return 0;
}
