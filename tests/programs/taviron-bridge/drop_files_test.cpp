// The drop files as each host writes them, read by the bridge and turned
// into the door's two files, which are then read back by the door's own
// readers on a fake machine: what the door would see is checked field by
// field, and the door's DORINFO byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/session/failure.h"
#include "door/session/session.h"
#include "door/startup/caller_record.h"
#include "door/startup/drop_file.h"
#include "layers/door_files/door_files.h"
#include "layers/platform/fake/fake_machine.h"
#include "programs/taviron-bridge/host_drop_file.h"
#include "tests/programs/taviron-bridge/host_drop_files.h"

namespace taviron::bridge {
namespace {

using bridge_test::EnigmaDoorSys;
using bridge_test::Lines;
using bridge_test::LocalDoorSys31;
using bridge_test::SynchronetDoorSys;
using bridge_test::WwivDoorSys;
using door_files::DoorDropFile;
using door_files::DoorRecord;
using door_files::kRecordSize;

// Runs each host's drop file through the bridge and compares what comes out at two levels.
// HostCases pairs an input with the expected call, the expected DORINFO text and the values the
// door should end up with. The test feeds the input to ReadHostDropFile, builds the door's files
// with DoorDropFile and DoorRecord, and passes both to ReadAsTheDoor, which loads them into a fake
// machine and runs the door's startup readers. Each case gets a fresh machine and session, so
// nothing carries over from one to the next.
std::string Upper(std::string text) {
  for (char& c : text) {
    // Only a to z change, whatever the locale: other bytes, such as digits, commas and line ends,
    // pass through.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Filled by position, both in the table and in ReadAsTheDoor, so a field added or moved here must
// be added or moved in both. Neighbours of the same type, such as userName and city, would swap
// without a compile error.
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

// One row of the table. The first four data fields are input or label, the rest is what must come
// out; the host string is only printed when a check fails.
struct HostCase {
  const char* host;
  std::string fileName;
  std::string text;
  // The EXITINFO.BBS found beside the drop file. Left empty, the bridge has to make a record from
  // the drop file alone.
  std::optional<std::string> record;
  DropFormat format;
  CommType comm;
  std::string doorDropFile;  // byte for byte
  DoorSees sees;
};

// A QuickBBS 2.90 record as Synchronet leaves it beside DORINFO1.DEF (its
// real size), with a daily limit of 0 as Synchronet always writes.
std::string SynchronetExitInfo() {
  // Starts as zeros, so a field not set below reads as 0 or empty. The offsets count from 0.
  std::string record(1317, '\0');
  const std::string name = "DIGITAL MAN", city = "TUSTIN, CA";
  // Strings carry their length in the byte before the text: 11 at offset 241, then "DIGITAL MAN"
  // from 242. The city follows the same pattern at 277 and 278.
  record[241] = static_cast<char>(name.size());
  record.replace(242, name.size(), name);
  record[277] = static_cast<char>(city.size());
  record.replace(278, city.size(), city);
  record[360] = 8 | 2;  // ANSI and another attribute bit
  record[361] = 0x05;   // flags A and C of set 1
  // The top bit of the fourth flag set. With 0x05 in the first, the door should see {0x05, 0, 0,
  // 0x80}.
  record[364] = static_cast<char>(0x80);
  record[373] = 60;
  // Words are stored low byte first: 0xDC + 256 * 0x05 = 220 + 1280 = 1500 kilobytes uploaded.
  record[377] = 12;
  record[379] = 34;
  // Likewise 0x68 + 256 * 0x10 = 104 + 4096 = 4200 kilobytes downloaded.
  record[381] = static_cast<char>(0xDC);  // 1500
  record[382] = 0x05;
  record[383] = 0x68;  // 4200
  record[384] = 0x10;
  record[385] = 100;
  // This is the one row that expects wantsChat to be true; the rows without a record expect false.
  record[453] = 1;
  record[600] = 'x';  // a byte the door never reads, kept as it stands
  return record;
}

std::vector<HostCase> HostCases() {
  // Built outside the table because the whole text is raised to upper case, which is why the
  // expected output of that row is in capitals too.
  const std::string sbbsDorinfo =
      Upper(Lines({"Vertrauen", "Rob", "Swindell", "COM1", "38400 BAUD,N,8,1", "0", "Digital",
                   "Man", "Tustin, CA", "1", "60", "253"},
                  "\n"));
  // Some expected values are derived. Speeds come down to one the door is given: 115200, 57600 and
  // 38400 become 19200, 14400 becomes 9600, and 2400 stays. A time in seconds becomes minutes:
  // 15180 / 60 = 253. A local caller gets COM0 and speed 0, while a socket caller is shown as
  // COM1. In DOOR32.SYS the alias is taken before the real name, which serves only when the alias
  // is blank. Names split at the space, so "Joe Caller" fills two lines and "g00r00" leaves the
  // second one empty.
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
  // The files exist only inside the fake machine, so no real disk is touched.
  fake::FakeMachine machine;
  Session session{machine.platform};
  // The folder and node number match the paths of the two files put below: C:\BBS, and the 1 in
  // DORINFO1.DEF.
  session.config.systemDir = "C:\\BBS";
  session.config.nodeNumber = "1";
  machine.files.Put("C:\\BBS\\EXITINFO.BBS", std::string(record.begin(), record.end()));
  machine.files.Put("C:\\BBS\\DORINFO1.DEF", dropFile);
  // The mode is set anew before each reader, so it fits the file about to be read.
  session.failureMode = FailureMode::CallerRecordError;
  startup::ReadCallerRecord(session);
  session.failureMode = FailureMode::DropFileError;
  startup::ReadDropFile(session);
  const CallerRecord& c = session.caller;
  // The values are copied out here, before the session that c refers to goes away. Their order is
  // that of the fields of DoorSees.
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

TEST(BridgeDropFiles, EachHostsFileBecomesTheDoorsTwoFiles) {
  for (const HostCase& c : HostCases()) {
    SCOPED_TRACE(c.host);
    const ReadResult read = ReadHostDropFile(c.fileName, c.text, c.record);
    // The call is dereferenced next, so a refused file has to stop the test. That also skips the
    // remaining rows.
    ASSERT_TRUE(read.call) << read.error;
    const HostCall& call = *read.call;
    EXPECT_EQ(call.format, c.format);
    EXPECT_EQ(call.comm, c.comm);
    // "My BBS" stands in where the host's file brings no board name, as in the DOOR.SYS rows.
    // DOOR32.SYS and DORINFO rows expect their own first name line instead.
    const std::string dropFile = DoorDropFile(call, "My BBS");
    EXPECT_EQ(dropFile, c.doorDropFile);
    const std::vector<std::uint8_t> record = DoorRecord(call);
    DoorSees sees;
    // Declared outside and assigned inside the macro, so the checks below can use it. If a reader
    // throws, the test ends before the unset fields are compared.
    ASSERT_NO_THROW(sees = ReadAsTheDoor(record, dropFile));
    EXPECT_EQ(sees.userName, c.sees.userName);
    EXPECT_EQ(sees.city, c.sees.city);
    EXPECT_EQ(sees.ansi, c.sees.ansi);
    EXPECT_EQ(sees.flags, c.sees.flags);
    EXPECT_EQ(sees.level, c.sees.level);
    EXPECT_EQ(sees.counters, c.sees.counters);
    // Exact comparison of floats works here because the expected values are whole numbers small
    // enough for a float to hold exactly.
    EXPECT_EQ(sees.todayKB, c.sees.todayKB);
    EXPECT_EQ(sees.dailyLimitKB, c.sees.dailyLimitKB);
    EXPECT_EQ(sees.wantsChat, c.sees.wantsChat);
    EXPECT_EQ(sees.portName, c.sees.portName);
    EXPECT_EQ(sees.lineSettings, c.sees.lineSettings);
    EXPECT_EQ(sees.minutes, c.sees.minutes);
    // With a host record the comparison covers the full length, so the 'x' at offset 600 and the
    // bytes up to 1317 must survive.
    if (c.record) {
      // Synchronet's record stands as it is, but for the daily limit of 0.
      std::vector<std::uint8_t> expected(c.record->begin(), c.record->end());
      // FF FF is 65535 low byte first, the same figure the row expects in dailyLimitKB.
      expected[451] = 0xFF;
      expected[452] = 0xFF;
      EXPECT_EQ(record, expected);
    } else {
      // A record made from nothing has the door's own size, and its contents are checked through
      // the fields above.
      EXPECT_EQ(record.size(), kRecordSize);
    }
  }
}

}  // namespace
}  // namespace taviron::bridge
