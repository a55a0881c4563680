// The drop files as each host writes them, read by the bridge and turned
// into the door's two files, which are then read back by the door's own
// readers on a fake machine: what the door would see is checked field by
// field, and the door's DORINFO byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/door_files.h"
#include "bridge/host_call.h"
#include "platform/fake/fake_machine.h"
#include "session/failure.h"
#include "session/session.h"
#include "startup/caller_record.h"
#include "startup/drop_file.h"

namespace taviron::bridge {
namespace {

// Lines joined with `end` after each.
std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Changes only the ASCII letters, whatever the locale; digits, punctuation and line ends pass
// through.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// DOOR.SYS as Synchronet writes it (52 lines): flags as letters on line 23,
// 0 today on line 30, the credits on line 31.
std::vector<std::string> SynchronetDoorSys() {
  return {"COM1:",
          "38400",
          "8",
          "1",
          "38400",
          "Y",
          "Y",
          "Y",
          "Y",
          "Digital Man",
          "Tustin, CA",
          "714-555-1234",
          "714-555-1234",
          "SECRET",
          "60",
          "123",
          "12/20/26",
          "15180",
          "253",
          "GR",
          "24",
          "N",
          "ACI",
          "0",
          "12/31/27",
          "7",
          "Z",
          "12",
          "34",
          "0",
          "2048",
          "01/01/80",
          "/sbbs/node1/",
          "/sbbs/data/",
          "Rob Swindell",
          "digital man",
          "00:00",
          "Y",
          "N",
          "Y",
          "7",
          "0",
          "12/24/26",
          "16:10",
          "20:15",
          "999",
          "0",
          "1500",
          "4200",
          "",
          "0",
          "17"};
}

// DOOR.SYS as WWIV 5 writes it: conference numbers on line 23, no daily limit.
std::vector<std::string> WwivDoorSys() {
  return {"COM1",
          "38400",
          "8",
          "1",
          "38400",
          "Y",
          "N",
          "N",
          "N",
          "Joe Caller",
          "Springfield, OR",
          "555-1212",
          "555-1212",
          "X",
          "30",
          "5",
          "12/20/26",
          "15180",
          "253",
          "GR",
          "25",
          "N",
          "1,2,3",
          "0",
          "12/31/99",
          "2",
          "Y",
          "1",
          "2",
          "0",
          "0",
          "00/00/00",
          "/bbs/data/",
          "/bbs/gfiles/",
          "SYSOP",
          "JOE",
          "00:01",
          "Y",
          "N",
          "N",
          "7",
          "0",
          "12/20/26",
          "16:10",
          "00:01",
          "99",
          "0",
          "10",
          "20",
          "",
          "3",
          "4"};
}

// DOOR.SYS as ENiGMA writes it: CR LF, a daily limit of 999999.
std::vector<std::string> EnigmaDoorSys() {
  return {"COM1:",
          "57600",
          "8",
          "1",
          "57600",
          "Y",
          "Y",
          "Y",
          "Y",
          "Nu Skooler",
          "Anywhere",
          "123-456-7890",
          "123-456-7890",
          "NOPE",
          "100",
          "9",
          "12/24/26",
          "15360",
          "256",
          "GR",
          "25",
          "N",
          "1,2,3,4,5,6,7",
          "1",
          "01/01/99",
          "1",
          "Z",
          "0",
          "0",
          "0",
          "999999",
          "01/01/80",
          "X:\\MAIN\\",
          "X:\\GEN\\",
          "sysop",
          "nuskooler",
          "00:05",
          "Y",
          "Y",
          "Y",
          "7",
          "256",
          "07/07/90",
          "04:10",
          "04:10",
          "9999",
          "0",
          "0",
          "0",
          "None",
          "0",
          "0"};
}

// The 31-line DOOR.SYS of the older hosts, a local caller.
std::vector<std::string> LocalDoorSys31() {
  return {"COM0:",    "0",          "8",    "1",     "19200", "Y",   "N",   "Y",
          "Y",        "Sysop Here", "Home", "555",   "555",   "PW",  "255", "1",
          "12/24/26", "3600",       "60",   "NG",    "25",    "Y",   "",    "1",
          "12/31/99", "1",          "Z",    "70000", "65",    "120", "500"};
}

// Serves both as the expected values in a case and as the result of ReadAsTheDoor. Both fill it by
// position, so a new field has to go in at the same place in each; two neighbours of the same
// type, such as name and city, could be swapped without a compile error.
struct DoorSees {
  std::string userName, city;
  bool ansi;
  std::array<std::uint8_t, 4> flags;
  std::uint16_t level;
  Counters counters;
  float todayKB, dailyLimitKB;
  bool wantsChat;
  std::string portName, lineSettings;
  std::int16_t minutes;
};

// One host's input and all that is expected of it. The file name matters as well as the text,
// because the format is recognised from it. An empty record means that the host left no
// EXITINFO.BBS.
struct HostCase {
  const char* host;
  std::string fileName;
  std::string text;
  std::optional<std::string> record;
  DropFormat format;
  CommType comm;
  std::string doorDropFile;  // byte for byte
  DoorSees sees;
};

// A QuickBBS 2.90 record as Synchronet leaves it beside DORINFO1.DEF (its
// real size), with a daily limit of 0 as Synchronet always writes.
std::string SynchronetExitInfo() {
  // Text fields hold a length byte and then the characters: the name's length is at 241 and its
  // text starts at 242, the city's are at 277 and 278. That leaves the name 35 bytes. Bytes not
  // set here stay zero, among them the daily limit at 451 and 452.
  std::string record(1317, '\0');
  const std::string name = "DIGITAL MAN", city = "TUSTIN, CA";
  record[241] = static_cast<char>(name.size());
  record.replace(242, name.size(), name);
  record[277] = static_cast<char>(city.size());
  record.replace(278, city.size(), city);
  record[360] = 8 | 2;  // ANSI and another attribute bit
  record[361] = 0x05;   // flags A and C of set 1
  record[364] = static_cast<char>(0x80);
  record[373] = 60;
  record[377] = 12;
  record[379] = 34;
  // Numbers wider than a byte are stored low byte first: 0xDC then 0x05 is 0x05DC, or 1500, and
  // 0x68 then 0x10 is 0x1068, or 4200.
  record[381] = static_cast<char>(0xDC);  // 1500
  record[382] = 0x05;
  record[383] = 0x68;  // 4200
  record[384] = 0x10;
  record[385] = 100;
  record[453] = 1;
  // The test compares the whole record, so a bridge that built a new one instead of patching this
  // one would lose the byte and fail.
  record[600] = 'x';  // a byte the door never reads, kept as it stands
  return record;
}

// The cases differ in line ends, name case, speed and missing values, while the door's file is
// expected in one shape: twelve lines, each ended by CR LF. The caller's name is split at the
// space into first and last name, and a name of one word leaves the last name blank.
std::vector<HostCase> HostCases() {
  // Upper-cased as a whole, so the names are expected back in capitals too. The line end is a bare
  // LF here, though the door's file must have CR LF.
  const std::string sbbsDorinfo =
      Upper(Lines({"Vertrauen", "Rob", "Swindell", "COM1", "38400 BAUD,N,8,1", "0", "Digital",
                   "Man", "Tustin, CA", "1", "60", "253"},
                  "\n"));
  // In the DOOR32.SYS cases the alias is the name used, and the real name steps in when the alias
  // is blank, as for Joe Caller. A time of 15180 is taken as seconds and gives 253 minutes, while
  // 58 stays 58. Comm type 0 gives COM0 at speed 0 even though the file says 2400; a socket is
  // shown to the door as COM1 at 19200. In the last case the thirteenth line is dropped and the
  // bare speed 57600 is accepted.
  return {
      {"Synchronet DOOR.SYS",
       "/sbbs/node1/DOOR.SYS",
       Lines(SynchronetDoorSys(), "\n"),
       {},
       DropFormat::DoorSys52,
       CommType::Serial,
       "My BBS\r\nRob\r\nSwindell\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\nDigital\r\nMan\r\n"
       "Tustin, CA\r\n1\r\n60\r\n253\r\n",
       {"Digital Man",
        "Tustin, CA",
        true,
        {0x05, 0x01, 0, 0},
        60,
        {12, 34, 1500, 4200},
        0,
        2048,
        false,
        "COM1",
        "19200,N,8,1",
        253}},
      {"WWIV 5 DOOR.SYS",
       "/bbs/e/1/temp/door.sys",
       Lines(WwivDoorSys(), "\n"),
       {},
       DropFormat::DoorSys52,
       CommType::Serial,
       "My BBS\r\nSYSOP\r\n\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\nJoe\r\nCaller\r\n"
       "Springfield, OR\r\n1\r\n30\r\n253\r\n",
       {"Joe Caller",
        "Springfield, OR",
        true,
        {},
        30,
        {1, 2, 10, 20},
        0,
        65535,
        false,
        "COM1",
        "19200,N,8,1",
        253}},
      {"ENiGMA DOOR.SYS",
       "DOOR.SYS",
       Lines(EnigmaDoorSys(), "\r\n"),
       {},
       DropFormat::DoorSys52,
       CommType::Serial,
       "My BBS\r\nsysop\r\n\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\nNu\r\nSkooler\r\nAnywhere\r\n"
       "1\r\n100\r\n256\r\n",
       {"Nu Skooler",
        "Anywhere",
        true,
        {},
        100,
        {0, 0, 0, 0},
        0,
        65535,
        false,
        "COM1",
        "19200,N,8,1",
        256}},
      {"31-line DOOR.SYS, local",
       "Door.Sys",
       Lines(LocalDoorSys31(), "\r\n"),
       {},
       DropFormat::DoorSys31,
       CommType::Local,
       "My BBS\r\n\r\n\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\nSysop\r\nHere\r\nHome\r\n0\r\n255\r\n60\r\n",
       {"Sysop Here",
        "Home",
        false,
        {},
        255,
        {65535, 65, 0, 0},
        120,
        500,
        false,
        "COM0",
        "0,N,8,1",
        60}},
      {"Mystic DOOR32.SYS, socket",
       "DOOR32.SYS",
       Lines({"2", "5", "115200", "Mystic BBS v1.12 A47", "1", "James Coyle", "g00r00", "255", "58",
              "1", "1"},
             "\r\n"),
       {},
       DropFormat::Door32,
       CommType::Socket,
       "Mystic BBS v1.12 A47\r\n\r\n\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\ng00r00\r\n\r\n\r\n1\r\n"
       "255\r\n58\r\n",
       {"g00r00", "", true, {}, 255, {}, 0, 65535, false, "COM1", "19200,N,8,1", 58}},
      {"WWIV DOOR32.SYS, comm type 0, seconds",
       "door32.sys",
       Lines({"0", "5", "2400", "WWIV 5.9.0.3692", "7", "Joe Caller", "", "30", "15180", "0", "1"},
             "\n"),
       {},
       DropFormat::Door32,
       CommType::Local,
       "WWIV 5.9.0.3692\r\n\r\n\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\nJoe\r\nCaller\r\n\r\n0\r\n30\r\n"
       "253\r\n",
       {"Joe Caller", "", false, {}, 30, {}, 0, 65535, false, "COM0", "0,N,8,1", 253}},
      {"DOOR32.SYS serial at 14400",
       "DOOR32.SYS",
       Lines({"1", "1", "14400", "Some BBS", "1", "Real", "Alias", "10", "30", "1", "2"}, "\n"),
       {},
       DropFormat::Door32,
       CommType::Serial,
       "Some BBS\r\n\r\n\r\nCOM1\r\n9600 BAUD,N,8,1\r\n0\r\nAlias\r\n\r\n\r\n1\r\n10\r\n30\r\n",
       {"Alias", "", true, {}, 10, {}, 0, 65535, false, "COM1", "9600,N,8,1", 30}},
      {"Synchronet DORINFO1.DEF with EXITINFO.BBS",
       "/sbbs/node1/DORINFO1.DEF",
       sbbsDorinfo,
       SynchronetExitInfo(),
       DropFormat::Dorinfo,
       CommType::Serial,
       "VERTRAUEN\r\nROB\r\nSWINDELL\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\nDIGITAL\r\nMAN\r\n"
       "TUSTIN, CA\r\n1\r\n60\r\n253\r\n",
       {"DIGITAL MAN",
        "TUSTIN, CA",
        true,
        {0x05, 0, 0, 0x80},
        60,
        {12, 34, 1500, 4200},
        100,
        65535,
        true,
        "COM1",
        "19200,N,8,1",
        253}},
      {"WWIV DORINFO1.DEF, no record",
       "DORINFO1.DEF",
       Lines({"WWIV BBS", "SYSOP", "", "COM1", "2400 BAUD,N,8,1", "0", "JOE", "", "", "1", "30",
              "253"},
             "\r\n"),
       {},
       DropFormat::Dorinfo,
       CommType::Serial,
       "WWIV BBS\r\nSYSOP\r\n\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJOE\r\n\r\n\r\n1\r\n30\r\n253\r\n",
       {"JOE", "", true, {}, 30, {}, 0, 65535, false, "COM1", "2400,N,8,1", 253}},
      {"ENiGMA DORINFO, a speed without BAUD, 13 lines",
       "dorinfo1.def",
       Lines({"Enigma Board", "sysop", "sysop", "COM1", "57600", "0", "nuskooler", "nuskooler", "",
              "1", "100", "546", "-1"},
             "\r\n"),
       {},
       DropFormat::Dorinfo,
       CommType::Serial,
       "Enigma Board\r\nsysop\r\nsysop\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\nnuskooler\r\n"
       "nuskooler\r\n\r\n1\r\n100\r\n546\r\n",
       {"nuskooler nuskooler", "", true, {}, 100, {}, 0, 65535, false, "COM1", "19200,N,8,1", 546}},
  };
}

// What the door's own readers make of the two files.
DoorSees ReadAsTheDoor(const std::vector<std::uint8_t>& record, const std::string& dropFile) {
  // The machine is declared before the session because the session works on its platform and must
  // be destroyed first.
  fake::FakeMachine machine;
  Session session{machine.platform};
  session.config.systemDir = "C:\\BBS";
  session.config.nodeNumber = "1";
  // The files go into the session's system directory under the names the readers look for, so the
  // directory set above and these paths have to change together.
  machine.files.Put("C:\\BBS\\EXITINFO.BBS", std::string(record.begin(), record.end()));
  machine.files.Put("C:\\BBS\\DORINFO1.DEF", dropFile);
  // Each reader runs under the failure mode of its own file, so the mode is switched between the
  // two calls.
  session.failureMode = FailureMode::CallerRecordError;
  startup::ReadCallerRecord(session);
  session.failureMode = FailureMode::DropFileError;
  startup::ReadDropFile(session);
  const CallerRecord& c = session.caller;
  // Listed in the order of the fields of DoorSees. The four counts in the inner braces are
  // uploads, downloads and then the kilobytes of each, such as 12, 34, 1500 and 4200.
  return {c.userName,
          c.city,
          c.ansiGraphics,
          c.userFlags.bits,
          c.securityLevel,
          {c.uploads, c.downloads, c.uploadKB, c.downloadKB},
          c.todayDownloadKB,
          c.dailyLimitKB,
          session.wantsChat,
          session.drop.portName,
          session.drop.lineSettings,
          session.clock.minutesAllowed};
}

// Each case goes the whole way: the host's text becomes a call, the call becomes the drop file and
// the record, and both are read back. The drop file is also compared as bytes, since the readers
// could forgive a difference in the text.
TEST(BridgeDropFiles, EachHostsFileBecomesTheDoorsTwoFiles) {
  for (const HostCase& c : HostCases()) {
    SCOPED_TRACE(c.host);
    const ReadResult read = ReadHostDropFile(c.fileName, c.text, c.record);
    // Has to be an assertion that stops the test, because the call is dereferenced on the next
    // line.
    ASSERT_TRUE(read.call) << read.error;
    const HostCall& call = *read.call;
    EXPECT_EQ(call.format, c.format);
    EXPECT_EQ(call.comm, c.comm);
    // The name passed here is used only when the host's file carries none. DOOR.SYS has no line
    // for it, so those cases expect My BBS, while DOOR32.SYS and DORINFO keep their own.
    const std::string dropFile = DoorDropFile(call, "My BBS");
    EXPECT_EQ(dropFile, c.doorDropFile);
    const std::vector<std::uint8_t> record = DoorRecord(call);
    DoorSees sees;
    // The readers report bad files by throwing; caught here, that fails the test under the host's
    // name. The variable is declared outside so that the checks below can use it.
    ASSERT_NO_THROW(sees = ReadAsTheDoor(record, dropFile));
    EXPECT_EQ(sees.userName, c.sees.userName);
    EXPECT_EQ(sees.city, c.sees.city);
    EXPECT_EQ(sees.ansi, c.sees.ansi);
    EXPECT_EQ(sees.flags, c.sees.flags);
    EXPECT_EQ(sees.level, c.sees.level);
    EXPECT_EQ(sees.counters, c.sees.counters);
    // Exact comparison is fine for these floats: the values are whole numbers small enough to be
    // held without rounding.
    EXPECT_EQ(sees.todayKB, c.sees.todayKB);
    EXPECT_EQ(sees.dailyLimitKB, c.sees.dailyLimitKB);
    EXPECT_EQ(sees.wantsChat, c.sees.wantsChat);
    EXPECT_EQ(sees.portName, c.sees.portName);
    EXPECT_EQ(sees.lineSettings, c.sees.lineSettings);
    EXPECT_EQ(sees.minutes, c.sees.minutes);
    if (c.record) {
      // Synchronet's record stands as it is, but for the daily limit of 0.
      std::vector<std::uint8_t> expected(c.record->begin(), c.record->end());
      // Two bytes of 0xFF make 65535, the limit the case expects the door to see in place of 0.
      // Everything else, including the length of 1317 bytes, must be unchanged.
      expected[451] = 0xFF;
      expected[452] = 0xFF;
      EXPECT_EQ(record, expected);
    } else {
      // Without a host's record the bridge makes one itself, and it must have exactly the size the
      // door reads.
      EXPECT_EQ(record.size(), kRecordSize);
    }
  }
}

TEST(BridgeDropFiles, RemoteSpeedsAboveTheDoorsFastestAreWrittenAs19200) {
  // A speed between two of the door's goes down to the lower one: 19199 and 14400 both give 9600.
  // The pairs 75 and 74 mark the lower edge: 75 is kept, but anything slower, 0 included, is
  // written as 19200.
  const struct {
    std::uint32_t host, door;
  } speeds[] = {{38400, 19200}, {115200, 19200}, {19200, 19200}, {19199, 9600},
                {14400, 9600},  {2400, 2400},    {1800, 1800},   {300, 300},
                {75, 75},       {74, 19200},     {0, 19200}};
  for (const auto& s : speeds) EXPECT_EQ(DoorLineSpeed(s.host), s.door) << s.host;
}

}  // namespace
}  // namespace taviron::bridge
