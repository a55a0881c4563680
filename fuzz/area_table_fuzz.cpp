// Fuzzes the reading of FLSEARCH.BBS into the area table and the access rule
// over what was read. The first input byte sizes the table, so that a full
// table and a file that ends first are both reached; the rest is the file.
#include <string>

#include "door/areas/area_table.h"
#include "fuzz/fuzz_check.h"

using namespace taviron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz::FakeSession fake;
  fake.machine.memory.bytes = 384 * (1 + data[0] % 16);
  areas::SizeTables(fake.session);
  fake.machine.files.Put("C:\\BBS\\FLSEARCH.BBS", fuzz::Bytes(data + 1, size - 1));
  areas::LoadAreaTable(fake.session);

  const AreaTable& table = fake.session.areas;
  FUZZ_REQUIRE(table.count >= 0 && table.count <= table.capacity);
  FUZZ_REQUIRE(static_cast<std::size_t>(table.count) * 253 <= size - 1);
  // Loading leaves the session as it found it for whatever runs next.
  FUZZ_REQUIRE(fake.session.failureMode == FailureMode::GeneralError);
  FUZZ_REQUIRE(!fake.session.readErrorFlag);

  fake.session.caller.securityLevel = static_cast<std::uint16_t>(size * 37);
  for (int number = 1; number <= table.count; ++number) {
    const FileArea& area = table.Area(number);
    FUZZ_REQUIRE(area.name.size() <= 60);
    FUZZ_REQUIRE(area.path.size() <= 79);
    const bool accessible = areas::AreaAccessible(area, fake.session.caller);
    if (accessible) FUZZ_REQUIRE(area.security <= fake.session.caller.securityLevel);
    // A caller holding every flag is refused only for the level.
    fake.session.caller.userFlags.bits = {0xFF, 0xFF, 0xFF, 0xFF};
    FUZZ_REQUIRE(areas::AreaAccessible(area, fake.session.caller) ==
                 (area.security <= fake.session.caller.securityLevel));
    fake.session.caller.userFlags.bits = {};
  }
  return 0;
}
