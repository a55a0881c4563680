// EditLine on both sides: what is typed, echoed, erased, refused and flushed,
// and the hot keys inside the field.
#include "door/dual_console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/dual_console/console.h"
#include "tests/support/console_fixtures.h"

namespace taviron::dual_console {
namespace {

using fake::InputStep;
using fake::kAltH;
using fake::kF1;
using fixtures::ConsoleFixture;
using fixtures::EndReasonOf;

// Scripts what the caller and the local keyboard type on a fake clock, runs EditLine against a
// bench, then compares the returned text, the bytes sent and the cells of row 10. The steps are
// consumed while EditLine waits, so an empty script afterwards shows that it took the input
// through the final Enter. AtField comes before the script on the ConsoleFixture benches, because
// it starts the clock and puts the local cursor where the field begins. The hot key tests also
// watch the status layout, or take the reason for the session's end through EndReasonOf.
constexpr char kFieldColours[] = "\x1B[33;40m";
constexpr int kFieldRow = 10;

// A bench with the local cursor at the start of the field row, as callers
// leave it after printing their prompt line.
ConsoleFixture& AtField(ConsoleFixture& bench) {
  bench.StartClock();
  bench.m.screen.MoveCursor(kFieldRow, 1);
  return bench;
}

// Takes `a` by value so that it can be extended and handed back; the steps of `b` are played after
// those of `a`.
std::vector<InputStep> Concat(std::vector<InputStep> a, const std::vector<InputStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct TypingCase {
  const char* name;
  int maxLength;
  // A reference, so the set must outlive the case. The locals `names` and `digits` are declared
  // ahead of the table and do.
  const std::string& refused;
  std::vector<InputStep> steps;
  std::string text;
  std::string echo;   // sent after the field colours
  // The trailing blanks in the expected text are compared too: they show that the cell after the
  // text is empty, or that an erased one was blanked.
  std::string field;  // the local field row from column 1
};

TEST(EditLine, Typing) {
  const std::string& names = FileNameRefusedSet();
  const std::string& digits = DigitOnlyRefusedSet();
  // Built by count, because a literal starting with a NUL would convert to an empty string.
  const std::string nul(1, '\0');
  // Two cases traced: with length 4, "12a345" takes 1 and 2, refuses a, takes 3 and 4, then drops
  // 5 because the field is full, and Enter still ends it. In "ab\bc" the backspace sends cursor
  // left, a space and cursor left again, so b is blanked and c lands in column 2. Among the local
  // keys, the two-byte key that starts with NUL leaves no trace in the text or the echo.
  const TypingCase cases[] = {
      {"file name lowered", 12, names, fake::TypedByCaller("File.TXT\r"), "file.txt", "file.txt",
       "file.txt "},
      {"digits up to the length", 4, digits, fake::TypedByCaller("12a345\r"), "1234", "1234",
       "1234 "},
      {"backspace erases", 12, names, fake::TypedByCaller("ab\bc\r"), "ac", "ab\x1B[1D \x1B[1Dc",
       "ac  "},
      {"backspace to empty and on", 12, names, fake::TypedByCaller("a\b\bb\r"), "b",
       "a\x1B[1D \x1B[1Db", "b "},
      {"backspace on empty sends nothing", 12, names, fake::TypedByCaller("\b\r"), "", "", " "},
      {"enter on empty", 12, names, fake::TypedByCaller("\r"), "", "", " "},
      {"refused characters", 12, names, fake::TypedByCaller("a b:c\\d\"e\tf\r"), "abcdef", "abcdef",
       "abcdef "},
      {"DEL is an ordinary character", 12, names, fake::TypedByCaller("a\x7F\r"), "a\x7F", "a\x7F",
       "a\x7F "},
      {"codes from 128 up are accepted", 12, names, fake::TypedByCaller("\x82\r"), "\x82", "\x82",
       "\x82 "},
      {"caller's NUL ignored", 12, names, fake::TypedByCaller(nul + "x\r"), "x", "x", "x "},
      {"local keys typed and echoed", 12, names,
       fake::TypedLocally({"A", std::string{'\0', 72}, "b", "\r"}), "ab", "ab", "ab "},
      {"both sides in turn", 12, names,
       Concat(fake::TypedLocally({"q"}), fake::TypedByCaller("W\r")), "qw", "qw", "qw "},
      {"caller's byte replaces the local key",
       12,
       names,
       {{.line = "x", .keys = {"y"}}, {.line = "\r"}},
       "x",
       "x",
       "x "},
  };
  for (const TypingCase& c : cases) {
    ConsoleFixture bench;
    AtField(bench);
    bench.m.clock.Script(c.steps);
    EXPECT_EQ(EditLine(bench.s, c.maxLength, c.refused), c.text) << c.name;
    // The field colours go out even when nothing is typed: "enter on empty" expects them and no
    // further byte.
    EXPECT_EQ(bench.Sent(), kFieldColours + c.echo) << c.name;
    EXPECT_EQ(bench.Cells(kFieldRow, 1, static_cast<int>(c.field.size())), c.field) << c.name;
    // A step left over would mean that EditLine returned before it reached the Enter.
    EXPECT_TRUE(bench.m.clock.script.empty()) << c.name;
  }
}

TEST(EditLine, RefusedSets) {
  const std::string& digits = DigitOnlyRefusedSet();
  // 256 byte values less the ten digits.
  EXPECT_EQ(digits.size(), 246u);
  for (char d = '0'; d <= '9'; ++d) EXPECT_EQ(digits.find(d), std::string::npos);
  // Backspace is in the set although EditLine acts on it, so the set decides what may enter the
  // text, not which keys work.
  EXPECT_NE(digits.find('\b'), std::string::npos);
  EXPECT_NE(digits.find('\0'), std::string::npos);
  EXPECT_NE(digits.find('\xFF'), std::string::npos);

  const std::string& names = FileNameRefusedSet();
  for (char c : std::string("+<> /\\:;=?[]|\"\b\r\x1F")) {
    EXPECT_NE(names.find(c), std::string::npos) << int(c);
  }
  // Tested apart from the loop above, since a NUL inside that literal would cut the string short.
  EXPECT_NE(names.find('\0'), std::string::npos);
  // Codes 1 and 2 are accepted while 8, 13 and 31 are refused, so control characters are not
  // refused as one block.
  for (char c : std::string("\x01\x02*.-_!~\x7F\x80")) {
    EXPECT_EQ(names.find(c), std::string::npos) << int(c);
  }
}

// The expected drain at 8 is the length of kFieldColours, which places the drain after the colours
// and before the echo of a.
TEST(EditLine, StartsInFieldColoursDrainedAndEndsWithTheCursorOff) {
  ConsoleFixture bench;
  AtField(bench);
  // Starts from a colour other than the field's, so the foreground 6 found at the end must come
  // from EditLine.
  bench.m.screen.SetColour(14, 0);
  bool visibleWhileEditing = false;
  // Runs at each wait and overwrites the flag, so the value tested below is that of the last wait,
  // just before Enter.
  bench.m.clock.onWait = [&] {
    auto& screen = bench.m.screen;
    visibleWhileEditing =
        screen.CursorVisible() && screen.CursorShapeStart() == 30 && screen.CursorShapeEnd() == 31;
  };
  bench.m.clock.Script(fake::TypedByCaller("ab\r"));
  EXPECT_EQ(EditLine(bench.s, 12, FileNameRefusedSet()), "ab");

  EXPECT_TRUE(visibleWhileEditing);
  EXPECT_FALSE(bench.m.screen.CursorVisible());
  EXPECT_EQ(bench.m.screen.CursorRow(), kFieldRow);
  // Column 1 plus the two characters typed: turning the cursor off does not move it.
  EXPECT_EQ(bench.m.screen.CursorColumn(), 3);
  EXPECT_EQ(bench.Colours(kFieldRow, 1, 2), "yy");
  EXPECT_EQ(bench.m.screen.Foreground(), 6);
  // The colours are drained once at the start; the echo is not drained.
  EXPECT_EQ(bench.m.line.drains, std::vector<std::size_t>{8});
}

TEST(EditLine, EchoIsLocalFirst) {
  fixtures::SpiedFixture bench;
  bench.m.screen.MoveCursor(kFieldRow, 1);
  bench.m.clock.Script(fake::TypedLocally({"k", "\r"}));
  EXPECT_EQ(EditLine(bench.s, 12, FileNameRefusedSet()), "k");
  // An assertion that stops the test, because the lines below index the second sending. The first
  // one carries the field colours.
  ASSERT_EQ(bench.line.sendings.size(), 2u);
  EXPECT_EQ(bench.line.sendings[1].bytes, "k");
  const std::string& screen = bench.line.sendings[1].screenBefore;
  // The snapshot holds rows of 80 cells one after another, so row 10, column 1 is index 9 * 80 =
  // 720. The k was there before its byte was sent.
  EXPECT_EQ(screen[(kFieldRow - 1) * 80], 'k');
}

TEST(EditLine, TypedAheadBytesAreFlushed) {
  struct Case {
    const char* name;
    std::string waitingAtStart;
    std::vector<InputStep> steps;
    std::string text;
  } const cases[] = {
      {"left over line feed", "\n", fake::TypedByCaller("x\r"), "x"},
      {"left over enter", "\r", fake::TypedByCaller("y\r"), "y"},
      {"a burst gives its first key", "", {{.line = "abc"}, {.line = "\r"}}, "a"},
      {"a burst with its enter", "", {{.line = "ab\r"}, {.line = "\r"}}, "a"},
  };
  for (const Case& c : cases) {
    ConsoleFixture bench;
    AtField(bench);
    // Puts the bytes on the line before EditLine starts, unlike the scripted steps, which arrive
    // during a wait. Without the flush, the left over Enter would end the field with an empty
    // text.
    for (char byte : c.waitingAtStart) {
      bench.m.line.incoming.push_back(static_cast<std::uint8_t>(byte));
    }
    // In a burst such as "ab\r" the a is taken and the rest dropped, its Enter included, which is
    // why those cases need a second step to finish.
    bench.m.clock.Script(c.steps);
    EXPECT_EQ(EditLine(bench.s, 12, FileNameRefusedSet()), c.text) << c.name;
    EXPECT_TRUE(bench.m.clock.script.empty()) << c.name;
  }
}

TEST(EditLine, LocalModeSendsAndFlushesNothing) {
  ConsoleFixture bench(false);
  AtField(bench);
  // This byte must still be waiting at the end: in local mode the line is neither read nor
  // flushed.
  bench.m.line.incoming = {'z'};
  // K is lowered and echoed in column 2, then erased, which leaves "o ".
  bench.m.clock.Script(fake::TypedLocally({"o", "K", "\b", "\r"}));
  EXPECT_EQ(EditLine(bench.s, 12, FileNameRefusedSet()), "o");
  EXPECT_EQ(bench.Sent(), "");
  EXPECT_TRUE(bench.m.line.drains.empty());
  EXPECT_EQ(bench.m.line.incoming.size(), 1u);
  EXPECT_EQ(bench.Cells(kFieldRow, 1, 2), "o ");
}

TEST(EditLine, F1RestoresFieldColoursAndCursor) {
  ConsoleFixture bench;
  AtField(bench);
  // F1 moves on from the current layout, so starting at HotKeys makes Counters the expected
  // result.
  bench.s.statusLayout = StatusLayout::HotKeys;
  struct Seen {
    int row, column, foreground, background;
    bool visible;
  };
  std::vector<Seen> seen;
  // Records the screen at each wait: before a, before b, before F1, and then before c, which is
  // seen[3].
  bench.m.clock.onWait = [&] {
    auto& s = bench.m.screen;
    seen.push_back({s.CursorRow(), s.CursorColumn(), s.Foreground(), s.Background(),
                    s.CursorVisible() && s.CursorShapeStart() == 30});
  };
  bench.m.clock.Script(Concat(fake::TypedByCaller("ab"),
                              Concat(fake::TypedLocally({kF1}), fake::TypedByCaller("c\r"))));
  EXPECT_EQ(EditLine(bench.s, 12, FileNameRefusedSet()), "abc");

  EXPECT_EQ(bench.s.statusLayout, StatusLayout::Counters);
  EXPECT_EQ(bench.Cells(25, 1, 11), "UpLoad Kb: ");
  // The wait after F1 (the fourth) sees the field as it was before.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[3].row, kFieldRow);
  EXPECT_EQ(seen[3].column, 3);
  EXPECT_EQ(seen[3].foreground, 6);
  EXPECT_EQ(seen[3].background, 0);
  EXPECT_TRUE(seen[3].visible);
  // The field colours go to the caller a second time after F1, although the status line itself is
  // not sent.
  EXPECT_EQ(bench.Sent(), std::string(kFieldColours) + "ab" + kFieldColours + "c");
  EXPECT_EQ(bench.Cells(kFieldRow, 1, 3), "abc");
  EXPECT_EQ(bench.Colours(kFieldRow, 1, 3), "yyy");
}

TEST(EditLine, HotKeysAreTakenFromTheLocalKeyEvenWhenTheCallerTypes) {
  ConsoleFixture bench;
  AtField(bench);
  bench.s.statusLayout = StatusLayout::HotKeys;
  // Both inputs arrive in one step: the caller's x becomes the text, while the local F1 still
  // changes the layout.
  bench.m.clock.Script({{.line = "x", .keys = {kF1}}, {.line = "\r"}});
  EXPECT_EQ(EditLine(bench.s, 12, FileNameRefusedSet()), "x");
  EXPECT_EQ(bench.s.statusLayout, StatusLayout::Counters);

  ConsoleFixture other;
  AtField(other);
  // With Alt-H in the same step the session ends, so the x is never returned.
  other.m.clock.Script({{.line = "x", .keys = {kAltH}}});
  EXPECT_EQ(EndReasonOf([&] { EditLine(other.s, 12, FileNameRefusedSet()); }),
            EndReason::SysopHangUp);
}

TEST(EditLine, AltHEndsTheSession) {
  ConsoleFixture bench;
  AtField(bench);
  bench.m.clock.Script(Concat(fake::TypedByCaller("ab"), fake::TypedLocally({kAltH, "\r"})));
  EXPECT_EQ(EndReasonOf([&] { EditLine(bench.s, 12, FileNameRefusedSet()); }),
            EndReason::SysopHangUp);
  // The one step left is the Enter after Alt-H, which was not waited for.
  EXPECT_EQ(bench.m.clock.script.size(), 1u);
}

TEST(EditLine, TimeLeftRefreshKeepsTheField) {
  ConsoleFixture bench;
  AtField(bench);
  bench.s.statusLayout = StatusLayout::LineAndTime;
  // A change of minute while waiting, then a key: the refresh runs first.
  bench.m.clock.Script({{.advanceSeconds = 60}, {.line = "a"}, {.line = "\r"}});
  EXPECT_EQ(EditLine(bench.s, 12, FileNameRefusedSet()), "a");
  // One minute less than the 60 allowed, drawn from column 72 of the status row.
  EXPECT_EQ(bench.Cells(25, 72, 4), " 59 ");
  EXPECT_EQ(bench.Colours(25, 72, 4), "rrrr");
  EXPECT_EQ(bench.Cells(kFieldRow, 1, 1), "a");
  EXPECT_EQ(bench.Colours(kFieldRow, 1, 1), "y");
  EXPECT_EQ(bench.m.screen.CursorRow(), kFieldRow);
  // The refresh wrote on row 25, yet the a went into column 1 of the field and the cursor stands
  // just after it.
  EXPECT_EQ(bench.m.screen.CursorColumn(), 2);
  EXPECT_EQ(bench.m.screen.Foreground(), 6);
}

}  // namespace
}  // namespace taviron::dual_console
