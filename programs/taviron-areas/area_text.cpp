// Reading and writing the text form of the area and limits lists.
#include "programs/taviron-areas/area_text.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "layers/platform/linux/terminal/cp437.h"
#include "layers/sysop_text/flag_list.h"
#include "layers/sysop_text/utf8.h"

namespace taviron::areas_file {
namespace {

using platform::linux_host::Cp437ToUtf8;
using platform::linux_host::UnicodeToCp437;
using sysop_text::NextCodePoint;

// Byte 0 has a blank glyph on the PC, the same as a space: the text shows it
// as the symbol for null instead, so that it reads back as 0 (and is refused).
constexpr char32_t kNullSymbol = U'\u2400';
// The UTF-8 form of kNullSymbol. ToUtf8 writes this one and ToCp437 looks for the other, so the
// two must change together.
constexpr char kNullSymbolUtf8[] = "\xE2\x90\x80";

// A refusal while reading one line.
struct LineError {
  // Holds no line number: ParseAreaText catches the error and adds the number of the line it was
  // reading.
  std::string reason;
};

// UTF-8 text as code page 437 bytes.
std::string ToCp437(std::string_view text, std::string_view what) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    // NextCodePoint moves `at` on; the loop has no step of its own.
    const auto code = NextCodePoint(text, at);
    if (!code) throw LineError{std::string(what) + " is not valid UTF-8"};
    // The null symbol becomes an optional that holds 0, which is not the same as an empty one: it
    // passes the check below and ends up as a zero byte in the result.
    const auto byte = *code == kNullSymbol ? std::optional<std::uint8_t>(0) : UnicodeToCp437(*code);
    if (!byte) throw LineError{std::string(what) + " holds a character that the PC cannot show"};
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

std::string ToUtf8(std::string_view bytes) {
  std::string text;
  // Control bytes become their PC glyphs, which keeps the line whole; the
  // reader maps them back and refuses them.
  for (const char c : bytes)
    text += c == '\0' ? kNullSymbolUtf8 : Cp437ToUtf8(static_cast<unsigned char>(c));
  return text;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The fields of one line, taken from the left.
class Fields {
 public:
  // From here on rest_ is either empty or starts with a non-blank, and Next restores that after
  // each field. AtEnd and the test for an opening quote rely on it. The line's storage must
  // outlive this object.
  explicit Fields(std::string_view line) : rest_(line) { SkipBlanks(); }

  bool AtEnd() const { return rest_.empty(); }

  // A word up to the next blank, or a text in double quotes.
  std::string Next(std::string_view what) {
    if (rest_.empty()) throw LineError{"the " + std::string(what) + " is missing"};
    std::string field;
    if (rest_.front() == '"') {
      const auto close = rest_.find('"', 1);
      if (close == std::string_view::npos)
        throw LineError{"the " + std::string(what) + " has no closing '\"'"};
      // There is no escape for a quote inside a quoted field: the next one closes it. A pair with
      // nothing between gives an empty field, which is not a missing one.
      field = rest_.substr(1, close - 1);
      rest_.remove_prefix(close + 1);
      if (!rest_.empty() && !IsBlank(rest_.front()))
        throw LineError{"no blank after the closing '\"' of the " + std::string(what)};
    } else {
      std::size_t end = 0;
      while (end < rest_.size() && !IsBlank(rest_[end])) ++end;
      field = rest_.substr(0, end);
      rest_.remove_prefix(end);
    }
    SkipBlanks();
    return field;
  }

  // The rest of the line without its trailing blanks; in double quotes when
  // it starts and ends with one, so that its own blanks are kept.
  std::string Rest(std::string_view missing) {
    std::string_view rest = rest_;
    while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
    if (rest.empty()) throw LineError{std::string(missing)};
    rest_ = {};
    // Only the outer pair goes, so quotes inside a name stay. The size check keeps a name that is
    // a single quote character from being taken for a pair.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
      rest = rest.substr(1, rest.size() - 2);
    return std::string(rest);
  }

 private:
  void SkipBlanks() {
    while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
  }
  std::string_view rest_;
};

// The limit lets callers narrow the result without loss: 65535 fits the 16-bit level and 255 the
// 8-bit factors. The digit test refuses an empty field and signs, while from_chars reports a value
// too large for unsigned.
unsigned Number(const std::string& field, std::string_view what, unsigned highest) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  const bool digits = !field.empty() && field.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || error != std::errc() || end != field.data() + field.size() || value > highest)
    throw LineError{"the " + std::string(what) + " \"" + field + "\" is not a number from 0 to " +
                    std::to_string(highest)};
  return value;
}

// Turns the flag reader's error text into a LineError, so that a bad flag list is reported like
// any other bad field.
std::array<std::uint8_t, 4> Flags(const std::string& field) {
  std::string error;
  const auto flags = sysop_text::ReadFlagList(field, error);
  if (!flags) throw LineError{error};
  return *flags;
}

// The statements must stay in the order of the fields, as each takes the next one from the left. A
// directory with blanks needs quotes; the name takes the rest of the line and does not.
Area AreaLine(Fields& fields) {
  Area area;
  area.level = static_cast<std::uint16_t>(Number(fields.Next("level"), "level", 65535));
  area.flags = Flags(fields.Next("flags"));
  area.path = ToCp437(fields.Next("directory"), "the directory");
  area.name = ToCp437(fields.Rest("the name is missing (write \"\" for an empty one)"), "the name");
  if (auto problem = AreaProblem(area)) throw LineError{*problem};
  return area;
}

Limits LimitsLine(Fields& fields) {
  Limits limits;
  limits.level = static_cast<std::uint16_t>(Number(fields.Next("level"), "level", 65535));
  limits.kbFactor = static_cast<std::uint8_t>(Number(fields.Next("KB factor"), "KB factor", 255));
  limits.fileFactor =
      static_cast<std::uint8_t>(Number(fields.Next("file factor"), "file factor", 255));
  // Nothing may follow the last number, not even a remark that starts with "#".
  if (!fields.AtEnd()) throw LineError{"text after the file factor"};
  return limits;
}

// Changes ASCII letters only, whatever the locale: setting bit 0x20 turns 'A' (0x41) into 'a'
// (0x61).
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return text;
}

// A field in double quotes when it must be, so that reading it back gives it whole.
std::string Quoted(const std::string& text, bool rest) {
  // Inner blanks matter only to a field that Next reads: MY FILES is quoted as a directory but not
  // as a name. With `rest` set, only blanks at either end call for quotes, since Rest would lose
  // them.
  const bool blanks = text.find_first_of(" \t") != std::string::npos;
  const bool needed = text.empty() || text.front() == '"' ||
                      (rest ? IsBlank(text.front()) || IsBlank(text.back()) : blanks);
  return needed ? "\"" + text + "\"" : text;
}

// A longer text is never cut; its line just runs out of the columns.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

ParsedText ParseAreaText(std::string_view text) {
  ParsedText parsed;
  // Entry i is the line that area i came from, and limitsLines does the same for the limits. A
  // refused line throws before either its list or its line numbers grow, so the two stay in step.
  std::vector<std::size_t> areaLines;
  std::vector<std::size_t> limitsLines;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final line feed the last line takes all that is left, and the text becomes empty,
    // which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    Fields fields(line);
    // A "#" makes a remark only as the first non-blank of the line; further on it is plain text,
    // as in the name C# SOURCES.
    if (fields.AtEnd() || line.find_first_not_of(" \t") == line.find('#')) continue;
    try {
      const std::string kind = Lower(fields.Next("kind"));
      if (kind == "area") {
        parsed.list.areas.push_back(AreaLine(fields));
        areaLines.push_back(number);
      } else if (kind == "limits") {
        parsed.list.limits.push_back(LimitsLine(fields));
        limitsLines.push_back(number);
      } else {
        throw LineError{"a line starts with \"area\", \"limits\" or \"#\", not \"" + kind + "\""};
      }
    } catch (const LineError& error) {
      // A refusal costs only its own line: reading goes on, so one pass reports the problems of
      // all lines.
      parsed.problems.push_back({number, error.reason});
    }
  }
  // These checks look at the list as a whole and so wait until it is complete. They see only the
  // accepted lines, and their indexes are turned back into line numbers here.
  for (const auto& problem : AreaCountProblems(parsed.list.areas))
    parsed.problems.push_back({areaLines[problem.index], problem.reason});
  for (const auto& problem : LimitsOrderProblems(parsed.list.limits))
    parsed.problems.push_back({limitsLines[problem.index], problem.reason});
  // The problems arrive in three runs: single lines, areas, limits. Sorting merges them by line,
  // and a stable sort keeps that order for problems of the same line.
  std::stable_sort(parsed.problems.begin(), parsed.problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  return parsed;
}

std::string FormatAreaText(const AreaList& list) {
  // The headings start with "#", so ParseAreaText skips them when the text is read back.
  std::string text = "# FLSEARCH.BBS, area 1 first: area LEVEL FLAGS DIRECTORY NAME\n";
  for (const Area& area : list.areas)
    text += "area " + Padded(std::to_string(area.level), 5) + " " +
            Padded(sysop_text::FlagListText(area.flags), 11) + " " +
            Padded(Quoted(ToUtf8(area.path), false), 23) + " " + Quoted(ToUtf8(area.name), true) +
            "\n";
  text += "# LIMITS.BBS, levels rising: limits LEVEL KB-FACTOR FILE-FACTOR\n";
  // The widths fit the largest values, 65535 and 255. Level 10 with factors 5 and 20 gives "limits
  // 10    5   20".
  for (const Limits& limits : list.limits)
    text += "limits " + Padded(std::to_string(limits.level), 5) + " " +
            Padded(std::to_string(limits.kbFactor), 3) + " " + std::to_string(limits.fileFactor) +
            "\n";
  return text;
}

}  // namespace taviron::areas_file
