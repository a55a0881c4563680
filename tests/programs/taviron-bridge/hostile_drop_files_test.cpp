// Drop files that must be refused: short, over-long, garbled, control bytes
// in a name, numbers out of range. Each refusal says which line is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/taviron-bridge/host_drop_file.h"

namespace taviron::bridge {
namespace {

// Starts from one good file of each kind, spoils a single thing at a time and checks that
// ReadHostDropFile turns it down with a fitting message. The Good functions supply the lines,
// Edited applies a change and joins them, and HostileCases gathers the results with the words
// expected in the refusal. A separate test reads the unspoiled files, which shows that a refusal
// comes from the edit and not from the starting point. File names are tested on their own through
// FormatFromName.
std::vector<std::string> GoodDoorSys() {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[9] = "Joe Caller";
  lines[10] = "Springfield";
  lines[14] = "30";
  lines[18] = "60";
  lines[19] = "GR";
  lines[22] = "";
  lines[34] = "Sysop";
  return lines;
}

std::vector<std::string> GoodDoor32() {
  return {"2", "5", "38400", "Mystic", "1", "Real", "Alias", "20", "60", "1", "1"};
}

std::vector<std::string> GoodDorinfo() {
  return {"BBS",  "A", "B",  "COM1", "19200 BAUD,N,8,1", "0", "JOE", "CALLER",
          "CITY", "1", "30", "60"};
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its CR LF as well, so a joined file ends in a line end and not in a blank
  // line.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines are taken by value, so an edit changes this copy alone.
template <typename Edit>
std::string Edited(std::vector<std::string> lines, Edit edit) {
  edit(lines);
  return Join(lines);
}

std::string GoodRecord() {
  // Long enough to be accepted, as the test of the good files shows; the case of 300 bytes is not.
  std::string record(454, '\0');
  record[241] = 3;
  record.replace(242, 3, "JOE");
  return record;
}

// One spoiled input. The text in says needs to be only a part of the error, enough to tie the
// refusal to its line or cause.
struct Hostile {
  const char* what;
  std::string name;
  std::string text;
  std::optional<std::string> record;
  const char* says;  // part of the refusal
};

std::vector<Hostile> HostileCases() {
  using L = std::vector<std::string>;
  // These three wrappers fix the starting file, so a row below states only its edit.
  const auto doorSys = [](auto edit) { return Edited(GoodDoorSys(), edit); };
  const auto door32 = [](auto edit) { return Edited(GoodDoor32(), edit); };
  const auto dorinfo = [](auto edit) { return Edited(GoodDorinfo(), edit); };
  // Several values sit just past a limit: 65536 is one more than 16 bits hold, 4294967296 is 2 to
  // the 32nd, and 17000 bytes exceed 16384. The NUL row passes a length of 3 because a plain C
  // string would end at the NUL. The rows of 30, 40 and 70 lines miss both accepted lengths, 31
  // and 52.
  return {
      {"a name of no drop file", "CHAIN.TXT", Join(GoodDoorSys()), {}, "name"},
      {"a name with a path but no file", "/bbs/DOOR.SYS/", Join(GoodDoorSys()), {}, "name"},
      {"DOOR.SYS of 30 lines", "DOOR.SYS", doorSys([](L& l) { l.resize(30); }), {}, "30 lines"},
      {"DOOR.SYS of 40 lines", "DOOR.SYS", doorSys([](L& l) { l.resize(40); }), {}, "40 lines"},
      {"DOOR.SYS of 70 lines",
       "DOOR.SYS",
       doorSys([](L& l) { l.resize(70, "0"); }),
       {},
       "too many"},
      {"an empty file", "DOOR.SYS", "", {}, "0 lines"},
      {"a name with ESC",
       "DOOR.SYS",
       doorSys([](L& l) { l[9] = "Joe\x1b[2JCaller"; }),
       {},
       "line 10: the caller's name holds a control byte"},
      {"a city with a bell",
       "DOOR.SYS",
       doorSys([](L& l) { l[10] = "Spring\afield"; }),
       {},
       "line 11"},
      {"an empty name", "DOOR.SYS", doorSys([](L& l) { l[9] = "  "; }), {}, "name is empty"},
      {"a level above 65535", "DOOR.SYS", doorSys([](L& l) { l[14] = "65536"; }), {}, "line 15"},
      {"negative minutes", "DOOR.SYS", doorSys([](L& l) { l[18] = "-5"; }), {}, "line 19"},
      {"minutes with a fraction", "DOOR.SYS", doorSys([](L& l) { l[18] = "5.5"; }), {}, "line 19"},
      {"a port that is none", "DOOR.SYS", doorSys([](L& l) { l[0] = "LPT1:"; }), {}, "line 1"},
      {"a port of COM alone", "DOOR.SYS", doorSys([](L& l) { l[0] = "COM:"; }), {}, "line 1"},
      {"garbled downloads", "DOOR.SYS", doorSys([](L& l) { l[28] = "12a"; }), {}, "line 29"},
      {"downloads beyond 32 bits",
       "DOOR.SYS",
       doorSys([](L& l) { l[28] = "4294967296"; }),
       {},
       "line 29"},
      {"a huge number",
       "DOOR.SYS",
       doorSys([](L& l) { l[29] = std::string(40, '9'); }),
       {},
       "line 30"},
      {"kilobytes uploaded garbled", "DOOR.SYS", doorSys([](L& l) { l[47] = "x"; }), {}, "line 48"},
      {"a file over 16 KiB",
       "DOOR.SYS",
       Join(GoodDoorSys()) + std::string(17000, 'x'),
       {},
       "longer than"},
      {"a line of 300 bytes",
       "DOOR.SYS",
       doorSys([](L& l) { l[40] = std::string(300, 'x'); }),
       {},
       "line 41 is longer"},
      {"a NUL byte", "DOOR.SYS", doorSys([](L& l) { l[49] = std::string("a\0b", 3); }), {}, "NUL"},
      {"DOOR32.SYS of 10 lines", "DOOR32.SYS", door32([](L& l) { l.resize(10); }), {}, "10 lines"},
      {"comm type 3", "DOOR32.SYS", door32([](L& l) { l[0] = "3"; }), {}, "line 1"},
      {"a handle that is no number",
       "DOOR32.SYS",
       door32([](L& l) { l[1] = "abc"; }),
       {},
       "line 2"},
      {"emulation 9", "DOOR32.SYS", door32([](L& l) { l[9] = "9"; }), {}, "line 10"},
      {"no name at all", "DOOR32.SYS", door32([](L& l) { l[5] = l[6] = ""; }), {}, "name is empty"},
      {"an alias with a control byte",
       "DOOR32.SYS",
       door32([](L& l) { l[6] = "a\x7f"; }),
       {},
       "line 7"},
      {"DORINFO of 11 lines", "DORINFO1.DEF", dorinfo([](L& l) { l.resize(11); }), {}, "11 lines"},
      {"a speed that is none",
       "DORINFO1.DEF",
       dorinfo([](L& l) { l[4] = "FAST BAUD,N,8,1"; }),
       {},
       "line 5"},
      {"a speed followed by junk",
       "DORINFO1.DEF",
       dorinfo([](L& l) { l[4] = "2400 FOO"; }),
       {},
       "line 5"},
      {"a first name with a line feed's CR",
       "DORINFO1.DEF",
       dorinfo([](L& l) { l[6] = "JO\rE"; }),
       {},
       "line 7"},
      {"a record too short", "DORINFO1.DEF", Join(GoodDorinfo()), std::string(300, '\0'),
       "EXITINFO.BBS: holds 300 bytes"},
      {"a record whose name is 36 long", "DORINFO1.DEF", Join(GoodDorinfo()),
       [] {
         std::string r = GoodRecord();
         // The name's text starts at 242 and the city's length byte is at 277, which leaves room
         // for 35 characters; 36 would run into the city.
         r[241] = 36;
         return r;
       }(),
       "name length 36"},
      {"a record whose city is 26 long", "DORINFO1.DEF", Join(GoodDorinfo()),
       [] {
         std::string r = GoodRecord();
         r[277] = 26;
         return r;
       }(),
       "city length 26"},
      {"a record whose name holds ESC", "DORINFO1.DEF", Join(GoodDorinfo()),
       [] {
         std::string r = GoodRecord();
         // Offset 243 is the second letter of JOE, so it lies inside the stated length of 3.
         r[243] = '\x1b';
         return r;
       }(),
       "name holds a control byte"},
      {"a record over 64 KiB", "DORINFO1.DEF", Join(GoodDorinfo()), std::string(70000, '\0'),
       "longer than"},
  };
}

TEST(BridgeHostileDropFiles, AreRefusedWithTheReason) {
  for (const Hostile& c : HostileCases()) {
    SCOPED_TRACE(c.what);
    const ReadResult read = ReadHostDropFile(c.name, c.text, c.record);
    // A refusal has two halves: no call is returned, and the error holds the reason.
    EXPECT_FALSE(read.call);
    EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
  }
}

TEST(BridgeHostileDropFiles, TheGoodFilesTheyStartFromAreRead) {
  EXPECT_TRUE(ReadHostDropFile("DOOR.SYS", Join(GoodDoorSys()), {}).call);
  // A blank line after the last value does not make another variant.
  std::vector<std::string> shortVariant = GoodDoorSys();
  // Cut to 31 lines, then given one blank line more. Counted plainly that would be 32, which fits
  // neither variant, so the blank must not count.
  shortVariant.resize(31);
  const auto blankAfter = ReadHostDropFile("DOOR.SYS", Join(shortVariant) + "\r\n", {});
  ASSERT_TRUE(blankAfter.call) << blankAfter.error;
  EXPECT_EQ(blankAfter.call->format, DropFormat::DoorSys31);
  EXPECT_TRUE(ReadHostDropFile("DOOR32.SYS", Join(GoodDoor32()), {}).call);
  EXPECT_TRUE(ReadHostDropFile("DORINFO1.DEF", Join(GoodDorinfo()), {}).call);
  // The same DORINFO is read with and without a record, since the record is optional.
  EXPECT_TRUE(ReadHostDropFile("DORINFO1.DEF", Join(GoodDorinfo()), GoodRecord()).call);
}

TEST(BridgeHostileDropFiles, NamesAreRecognisedInAnyCase) {
  // The name alone yields the 52-line format; the 31-line one is told apart later, from the number
  // of lines in the text.
  EXPECT_EQ(FormatFromName("/x/door.sys"), DropFormat::DoorSys52);
  EXPECT_EQ(FormatFromName("Door32.Sys"), DropFormat::Door32);
  EXPECT_EQ(FormatFromName("DORINFOA.DEF"), DropFormat::Dorinfo);
  EXPECT_EQ(FormatFromName("dorinfo12.def"), DropFormat::Dorinfo);
  // Between DORINFO and .DEF there may be nothing, a letter, or one or two digits. Three digits
  // are refused below.
  EXPECT_EQ(FormatFromName("DORINFO.DEF"), DropFormat::Dorinfo);
  EXPECT_FALSE(FormatFromName("DORINFO1.DEF.bak"));
  // Only the part after the last slash counts as the name, here just ".DEF".
  EXPECT_FALSE(FormatFromName("DORINFO/.DEF"));
  EXPECT_FALSE(FormatFromName("DORINFO123.DEF"));
  EXPECT_FALSE(FormatFromName("DOOR.SYS "));
}

}  // namespace
}  // namespace taviron::bridge
