// Fuzzes taviron-record's reading of a caller record for --show, and of the
// sysop's texts. A record is shown exactly when the bridge's decoder takes
// it, as twelve "field: value" lines whose name and city read back through
// the text reader to the record's own bytes; any text the reader takes fits
// its field and holds no control byte; flags shown read back to the same sets.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "layers/door_files/door_files.h"
#include "layers/sysop_text/flag_list.h"
#include "programs/taviron-record/record_fields.h"

using namespace taviron;

namespace {

// The value of a field's line; a label is sought at a line's start, as a
// name or city may hold the same letters.
std::string ValueOf(const std::string& shown, const std::string& field) {
  const std::string label = field + ": ";
  const auto at = shown.starts_with(label) ? 0 : shown.find("\n" + label) + 1;
  FUZZ_REQUIRE(at != 0 || shown.starts_with(label));
  const auto end = shown.find('\n', at);
  return shown.substr(at + label.size(), end - at - label.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> record(data, data + size);
  std::string error;
  door_files::HostCall call;
  const bool decoded = door_files::DecodeHostRecord(record, call, error);
  error.clear();
  const auto shown = record::ShowRecord(record, error);
  FUZZ_REQUIRE(shown.has_value() == decoded);
  if (shown) {
    std::size_t lines = 0;
    for (const char c : *shown) lines += c == '\n';
    FUZZ_REQUIRE(lines == 12);
    const auto name = record::FieldText(ValueOf(*shown, "name"), door_files::kNameField, "", error);
    FUZZ_REQUIRE(name && *name == call.userName);
    const auto city = record::FieldText(ValueOf(*shown, "city"), door_files::kCityField, "", error);
    FUZZ_REQUIRE(city && *city == call.city);
    const auto flags = sysop_text::ReadFlagList(ValueOf(*shown, "flags"), error);
    FUZZ_REQUIRE(flags && *flags == call.flags);
  }
  // The same bytes as the sysop's text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto bytes = record::FieldText(text, door_files::kNameField, "", error);
  if (bytes) {
    FUZZ_REQUIRE(bytes->size() <= door_files::kNameField);
    for (const char c : *bytes) {
      const auto byte = static_cast<unsigned char>(c);
      FUZZ_REQUIRE(byte >= 32 && byte != 127);
    }
  }
  if (const auto flags = sysop_text::ReadFlagList(text, error))
    FUZZ_REQUIRE(sysop_text::ReadFlagList(sysop_text::FlagListText(*flags), error) == flags);
  return 0;
}
