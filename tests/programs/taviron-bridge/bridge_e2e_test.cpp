// The built bridge as hosts start it: Synchronet's native door under forkpty
// with DOOR.SYS, Synchronet's socket door with DOOR32.SYS comm type 2, WWIV's
// chain with --socket and --telnet. A caller runs the first menu and a
// download through the bundled transfer program; afterwards the host's drop
// file holds what the host reads back. Hostile drop files leave the door's
// SystemDir untouched.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/programs/taviron-bridge/bridge_host_run.h"
#include "tests/programs/taviron-bridge/caller_downloads.h"
#include "tests/programs/taviron-bridge/host_drop_files.h"

namespace taviron::bridge_test {
namespace {

// DOOR.SYS as Synchronet writes it for the sample BBS's caller: level 50,
// flags A1, A3 and C1 as the letters A, C and Q, 8 uploads of 420 KB, 12
// downloads of 310 KB, nothing today yet, a limit of 2000 KB.
std::vector<std::string> SynchronetDoorSysOfTheSampleCaller() {
  return {"COM1:",
          "38400",
          "8",
          "1",
          "38400",
          "Y",
          "Y",
          "Y",
          "Y",
          "MARTIN EKLUND",
          "VASTERAS, SWEDEN",
          "021-12345",
          "021-12345",
          "PW",
          "50",
          "77",
          "12/20/26",
          "3600",
          "60",
          "GR",
          "24",
          "N",
          "ACQ",
          "0",
          "12/31/27",
          "7",
          "Z",
          "8",
          "12",
          "0",
          "2000",
          "01/01/80",
          "/sbbs/node1/",
          "/sbbs/data/",
          "SYSOP",
          "MARTIN",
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
          "420",
          "310",
          "",
          "0",
          "17"};
}

TEST(BridgeEndToEnd, SynchronetNativeDoorOnItsPseudoTerminalWithDoorSys) {
  HostedBbs bbs;
  const Zips zips = ZipsOfTheFirstArea(bbs);
  ASSERT_EQ(zips.files.size(), 3u);
  const fs::path dropFile = bbs.Host() / "DOOR.SYS";
  const std::string hostText = Lines(SynchronetDoorSysOfTheSampleCaller(), "\n");
  WriteFile(dropFile, hostText);

  BridgeRun run(
      {HostStart::Line::Pseudoterminal, 0, {"--dropfile", dropFile.string(), bbs.Door().string()}});
  ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << run.Caller().Screen().Dump();
  // The door's line is the host's terminal, so it draws no local console
  // there: the sysop's status line never reaches the caller.
  EXPECT_FALSE(run.Caller().Screen().Shows("B,P,DB,SB:")) << run.Caller().Screen().Dump();
  DownloadAndLeave(run, zips, bbs.Root() / "downloads");
  // The COM1 entry named the host's terminal while the door ran; it names
  // nothing that a later program could be given.
  EXPECT_FALSE(fs::is_symlink(bbs.Door() / "COM1"));

  const std::string record = FileBytes(bbs.DriveC() / "BBS/EXITINFO.BBS");
  ASSERT_GE(record.size(), 454u);
  const std::uint16_t kilobytes = static_cast<std::uint16_t>(WordAt(record, 383) - 310);
  EXPECT_EQ(kilobytes, zips.bytes / 1000);
  EXPECT_EQ(WordAt(record, 379), 12 + zips.files.size());
  // The door's drop file: a remote caller at the door's fastest speed.
  const std::string doorDrop = FileBytes(bbs.DriveC() / "BBS/DORINFO1.DEF");
  EXPECT_NE(doorDrop.find("\r\nCOM1\r\n19200 BAUD,N,8,1\r\n"), std::string::npos) << doorDrop;

  // Back in the host's DOOR.SYS: the downloads and today's kilobytes rose.
  std::vector<std::string> expected = SynchronetDoorSysOfTheSampleCaller();
  expected[28] = std::to_string(12 + zips.files.size());
  expected[29] = std::to_string(kilobytes);
  EXPECT_EQ(FileBytes(dropFile), Lines(expected, "\n"));
}

// Synchronet's drop-file type DORINFO1.DEF: capitals, LF alone, 38400 on
// line 5, and a QuickBBS record beside it whose daily limit is 0. The door
// gets the record as it stands but for the limit; afterwards the host's
// record holds the door's counters at 377 to 384 and nothing else changed.
TEST(BridgeEndToEnd, SynchronetNativeDoorWithDorinfoAndItsExitinfo) {
  HostedBbs bbs;
  const Zips zips = ZipsOfTheFirstArea(bbs);
  const fs::path dropFile = bbs.Host() / "DORINFO1.DEF";
  WriteFile(dropFile, Lines({"VERTRAUEN", "ROB", "SWINDELL", "COM1", "38400 BAUD,N,8,1", "0",
                             "MARTIN", "EKLUND", "VASTERAS, SWEDEN", "1", "50", "60"},
                            "\n"));
  // The sample's own caller record, with the limit Synchronet writes.
  std::string hostRecord = FileBytes(bbs.DriveC() / "BBS/EXITINFO.BBS");
  ASSERT_GE(hostRecord.size(), 454u);
  hostRecord[451] = hostRecord[452] = '\0';
  const fs::path hostRecordPath = bbs.Host() / "EXITINFO.BBS";
  WriteFile(hostRecordPath, hostRecord);

  BridgeRun run(
      {HostStart::Line::Pseudoterminal, 0, {"--dropfile", dropFile.string(), bbs.Door().string()}});
  DownloadAndLeave(run, zips, bbs.Root() / "downloads");

  const std::string doorRecord = FileBytes(bbs.DriveC() / "BBS/EXITINFO.BBS");
  ASSERT_EQ(doorRecord.size(), hostRecord.size());
  EXPECT_EQ(WordAt(doorRecord, 451), 65535);
  EXPECT_EQ(WordAt(doorRecord, 379), 12 + zips.files.size());
  EXPECT_EQ(WordAt(doorRecord, 383), 310 + zips.bytes / 1000);
  std::string expected = hostRecord;
  expected.replace(377, 8, doorRecord, 377, 8);
  EXPECT_EQ(FileBytes(hostRecordPath), expected);
}

TEST(BridgeEndToEnd, SynchronetSocketDoorWithDoor32CommType2) {
  HostedBbs bbs;
  const Zips zips = ZipsOfTheFirstArea(bbs);
  const fs::path dropFile = bbs.Host() / "door32.sys";
  const std::string hostText = Lines(
      {"2", "7", "115200", "Synchronet 3.20", "1", "Martin Eklund", "MARTIN", "50", "60", "1", "1"},
      "\n");
  WriteFile(dropFile, hostText);

  BridgeRun run({HostStart::Line::SocketDescriptor,
                 7,
                 {"--dropfile", dropFile.string(), bbs.Door().string()}});
  DownloadAndLeave(run, zips, bbs.Root() / "downloads");
  // The socket was carried to a pseudo-terminal named as COM1, an entry
  // removed when the door ended (the pty's number goes to the next program).
  EXPECT_FALSE(fs::is_symlink(bbs.Door() / "COM1"));
  const std::string record = FileBytes(bbs.DriveC() / "BBS/EXITINFO.BBS");
  ASSERT_GE(record.size(), 454u);
  EXPECT_EQ(WordAt(record, 379), zips.files.size());
  // DOOR32.SYS carries nothing back; the host's file is as it was.
  EXPECT_EQ(FileBytes(dropFile), hostText);
}

TEST(BridgeEndToEnd, WwivChainWithSocketAndTelnetEndsCleanlyOnTheHostsHangUp) {
  HostedBbs bbs;
  const fs::path dropFile = bbs.Host() / "DOOR.SYS";
  std::vector<std::string> doorSys = SynchronetDoorSysOfTheSampleCaller();
  doorSys[0] = "COM1";
  doorSys[22] = "1,2,3";  // WWIV's conferences: no flags
  const std::string hostText = Lines(doorSys, "\n");
  WriteFile(dropFile, hostText);

  BridgeRun run(
      {HostStart::Line::SocketDescriptor,
       5,
       {"--dropfile", dropFile.string(), "--socket", "5", "--telnet", bbs.Door().string()}});
  e2e::CallerTerminal& caller = run.Caller();
  ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << caller.Screen().Dump();
  // The telnet layer spoke first: IAC WILL or DO before the menu.
  const std::string& received = caller.Received();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(static_cast<unsigned char>(received[0]), 0xFF);
  caller.Type("5");
  ASSERT_TRUE(run.WaitForCaller("MARTIN EKLUND")) << caller.Screen().Dump();

  // The host hangs up: SIGHUP reaches the door, both end, exit code 0.
  ::kill(run.Pid(), SIGHUP);
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_EQ(FileBytes(dropFile), hostText);
  const std::string record = FileBytes(bbs.DriveC() / "BBS/EXITINFO.BBS");
  ASSERT_GE(record.size(), 454u);
  EXPECT_EQ(WordAt(record, 379), 12);
}

// The same chain with a caller whose telnet program answers the offer: a
// download passes through the telnet layer, 0xFF doubled and undoubled on
// the way, which the host's own STDIO mode cannot carry.
TEST(BridgeEndToEnd, WwivChainWithTelnetCarriesADownload) {
  HostedBbs bbs;
  // A file of every byte value, runs of 0xFF among them.
  std::string everyByte;
  for (int round = 0; round < 64; ++round) {
    for (int value = 0; value < 256; ++value) everyByte.push_back(static_cast<char>(value));
    everyByte.append(static_cast<std::size_t>(round % 5), '\xff');
  }
  WriteFile(bbs.DriveC() / "FILES/COMM/ALLBYTES.ZIP", everyByte);
  const Zips zips = ZipsOfTheFirstArea(bbs);
  ASSERT_EQ(zips.files.size(), 4u);
  const fs::path dropFile = bbs.Host() / "DOOR.SYS";
  std::vector<std::string> doorSys = SynchronetDoorSysOfTheSampleCaller();
  doorSys[0] = "COM1";
  doorSys[22] = "1,2,3";
  WriteFile(dropFile, Lines(doorSys, "\n"));
  HostStart start{
      HostStart::Line::SocketDescriptor,
      5,
      {"--dropfile", dropFile.string(), "--socket", "5", "--telnet", bbs.Door().string()}};
  start.telnetCaller = true;
  BridgeRun run(start);
  ASSERT_NE(run.Telnet(), nullptr);
  ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << run.Caller().Screen().Dump();
  EXPECT_TRUE(run.Telnet()->BinaryBothWays());
  EXPECT_TRUE(run.Telnet()->BridgeEchoes());
  DownloadAndLeave(run, zips, bbs.Root() / "downloads");
  // The host carries on with the socket: what the bridge turned on for the
  // door it turned off again before it ended.
  EXPECT_TRUE(run.WaitUntil([&] {
    return !run.Telnet()->AnyBinary() && !run.Telnet()->BridgeEchoes();
  })) << "binary or echo still on after the door ended";
  std::vector<std::string> expected = doorSys;
  expected[28] = std::to_string(12 + zips.files.size());
  expected[29] = std::to_string(zips.bytes / 1000);
  EXPECT_EQ(FileBytes(dropFile), Lines(expected, "\n"));
}

// The same through an xterm's telnet program that names its terminal: the
// bridge's relay homes the cursor after each clear, and the download is
// still whole.
TEST(BridgeEndToEnd, WwivChainWithTelnetFitsAnXtermAndStillCarriesADownload) {
  HostedBbs bbs;
  const Zips zips = ZipsOfTheFirstArea(bbs);
  const fs::path dropFile = bbs.Host() / "DOOR.SYS";
  std::vector<std::string> doorSys = SynchronetDoorSysOfTheSampleCaller();
  doorSys[0] = "COM1";
  doorSys[22] = "1,2,3";
  WriteFile(dropFile, Lines(doorSys, "\n"));
  HostStart start{HostStart::Line::SocketDescriptor,
                  5,
                  {"--dropfile", dropFile.string(), "--socket", "5", "--telnet", "--charset",
                   "cp437", bbs.Door().string()}};
  start.telnetCaller = true;
  start.terminalType = "xterm";
  BridgeRun run(start);
  DownloadAndLeave(run, zips, bbs.Root() / "downloads");
  const std::string& received = run.Caller().Received();
  ASSERT_NE(received.find("\x1b[2J"), std::string::npos);
  for (std::size_t at = received.find("\x1b[2J"); at != std::string::npos;
       at = received.find("\x1b[2J", at + 1)) {
    EXPECT_EQ(received.substr(at, 7), "\x1b[2J\x1b[H") << "at " << at;
  }
}

// A socket caller who drops the line, on a socket the host hands over or on
// one the bridge connected to (ENiGMA's io: socket, whose disconnect watch
// can miss the hang-up): the door is told as of a hang-up, ends writing its
// counters, the COM1 entry goes, and the bridge ends with 0.
TEST(BridgeEndToEnd, ASocketCallerWhoHangsUpEndsTheDoorCleanly) {
  const struct {
    const char* what;
    HostStart::Line line;
    std::vector<std::string> lineArguments;
  } cases[] = {
      {"a descriptor", HostStart::Line::SocketDescriptor, {"--socket=9"}},
      {"a port the host offers", HostStart::Line::OfferedPort, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostedBbs bbs;
    const fs::path dropFile = bbs.Host() / "DOOR.SYS";
    const std::string hostText = Lines(SynchronetDoorSysOfTheSampleCaller(), "\r\n");
    WriteFile(dropFile, hostText);
    std::vector<std::string> arguments = {"--dropfile", dropFile.string()};
    arguments.insert(arguments.end(), c.lineArguments.begin(), c.lineArguments.end());
    arguments.push_back(bbs.Door().string());
    BridgeRun run({c.line, 9, arguments});
    ASSERT_TRUE(run.HasCaller());
    ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << run.Caller().Screen().Dump();
    run.HangUpCaller();
    EXPECT_EQ(run.WaitForExit(), 0);
    EXPECT_EQ(FileBytes(dropFile), hostText);
    EXPECT_FALSE(fs::is_symlink(bbs.Door() / "COM1"));
  }
}

// ENiGMA's io: stdio puts the door on a pseudo-terminal and still writes
// DOOR32.SYS with comm type 2 and the handle -1: the terminal is the line.
// The host's SIGTERM ends the door and the bridge cleanly.
// The door's log lines reach the bridge's standard error after the node,
// with the path the door tried; the caller sees the screens as before.
TEST(BridgeEndToEnd, TheDoorsMistakesShowInTheBridgesStandardErrorWithTheirPaths) {
  HostedBbs bbs;
  fs::remove(bbs.DriveC() / "BBS" / "FLSEARCH.BBS");
  const fs::path dropFile = bbs.Host() / "DOOR.SYS";
  WriteFile(dropFile, Lines(SynchronetDoorSysOfTheSampleCaller(), "\r\n"));
  const fs::path errors = bbs.Host() / "bridge.err";
  BridgeRun run({.line = HostStart::Line::SocketDescriptor,
                 .socketNumber = 9,
                 .arguments = {"--dropfile", dropFile.string(), "--socket=9", bbs.Door().string()},
                 .standardError = errors});
  ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << run.Caller().Screen().Dump();
  ASSERT_TRUE(run.CallerTypes("1"));
  ASSERT_TRUE(run.WaitForCaller("Select area to download from:")) << run.Caller().Screen().Dump();
  run.HangUpCaller();
  EXPECT_EQ(run.WaitForExit(), 0);
  const std::string text = FileBytes(errors);
  EXPECT_NE(text.find("taviron-bridge: node 1: FLSEARCH.BBS could not be read: the caller is "
                      "offered no file areas (" +
                      (bbs.Door() / "drive_c" / "BBS" / "FLSEARCH.BBS").string() +
                      ": No such file or directory)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("taviron-bridge: node 1: Session ended: hang-up signal (SIGHUP) from the "
                      "host\n"),
            std::string::npos)
      << text;
}

TEST(BridgeEndToEnd, EnigmaDoor32WithoutAHandleUsesTheTerminalAndEndsOnSigterm) {
  HostedBbs bbs;
  const fs::path dropFile = bbs.Host() / "DOOR32.SYS";
  WriteFile(dropFile, Lines({"2", "-1", "57600", "ENiGMA 1/2 BBS", "1", "Martin Eklund", "martin",
                             "50", "60", "1", "1"},
                            "\r\n"));
  BridgeRun run(
      {HostStart::Line::Pseudoterminal, 0, {"--dropfile", dropFile.string(), bbs.Door().string()}});
  e2e::CallerTerminal& caller = run.Caller();
  ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << caller.Screen().Dump();
  EXPECT_EQ(fs::read_symlink(bbs.Door() / "COM1").string().rfind("/dev/pts/", 0), 0u);
  ::kill(run.Pid(), SIGTERM);
  EXPECT_EQ(run.WaitForExit(), 0);
}

TEST(BridgeEndToEnd, HostileDropFilesAreRefusedAndNothingIsWritten) {
  HostedBbs bbs;
  const fs::path systemDir = bbs.DriveC() / "BBS";
  const std::string recordBefore = FileBytes(systemDir / "EXITINFO.BBS");
  const std::string dropBefore = FileBytes(systemDir / "DORINFO1.DEF");
  std::vector<std::string> escName = SynchronetDoorSysOfTheSampleCaller();
  escName[9] = "MARTIN\x1b[2J";
  std::vector<std::string> hugeLevel = SynchronetDoorSysOfTheSampleCaller();
  hugeLevel[14] = "99999999999";
  const struct {
    const char* what;
    std::string name;
    std::string text;
    const char* says;
  } cases[] = {
      {"a name with ESC", "DOOR.SYS", Lines(escName, "\n"), "line 10"},
      {"a level out of range", "DOOR.SYS", Lines(hugeLevel, "\r\n"), "line 15"},
      {"a short DOOR.SYS", "DOOR.SYS", "COM1:\n38400\n", "2 lines"},
      {"an unknown drop file", "CHAIN.TXT", "1\nJOE\n", "name"},
      {"garbled bytes", "DOOR32.SYS", std::string(3000, '\xff'), "line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dropFile = bbs.Host() / c.name;
    WriteFile(dropFile, c.text);
    const Finished finished = RunBridgeToEnd({"--dropfile", dropFile.string(), bbs.Door()});
    EXPECT_NE(finished.exitCode, 0);
    EXPECT_NE(finished.standardError.find(c.says), std::string::npos) << finished.standardError;
    EXPECT_EQ(FileBytes(systemDir / "EXITINFO.BBS"), recordBefore);
    EXPECT_EQ(FileBytes(systemDir / "DORINFO1.DEF"), dropBefore);
    EXPECT_FALSE(fs::exists(bbs.Door() / "COM1") && fs::is_symlink(bbs.Door() / "COM1") &&
                 fs::read_symlink(bbs.Door() / "COM1").string().rfind("/dev/pts/", 0) == 0)
        << "the line was set up for a door that must not run";
    fs::remove(dropFile);
  }
  // A missing file and a bad command line are refused as well.
  EXPECT_NE(RunBridgeToEnd({"--dropfile", (bbs.Host() / "DOOR.SYS").string(), bbs.Door()}).exitCode,
            0);
  const Finished usage = RunBridgeToEnd({bbs.Door()});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.standardError.find("--dropfile"), std::string::npos);
  const Finished charset = RunBridgeToEnd({"--dropfile", (bbs.Host() / "DOOR.SYS").string(),
                                           "--telnet", "--charset", "ebcdic", bbs.Door()});
  EXPECT_EQ(charset.exitCode, 2);
  EXPECT_NE(charset.standardError.find("--charset"), std::string::npos) << charset.standardError;

  // A DORINFO host keeps upload counters of its own: --host-ratios is
  // refused there. A port that nobody offers is refused with the reason.
  const fs::path dorinfo = bbs.Host() / "DORINFO1.DEF";
  WriteFile(dorinfo, Lines({"BBS", "A", "B", "COM1", "38400 BAUD,N,8,1", "0", "MARTIN", "EKLUND",
                            "VASTERAS", "1", "50", "60"},
                           "\n"));
  const Finished ratios =
      RunBridgeToEnd({"--dropfile", dorinfo.string(), "--host-ratios", bbs.Door()});
  EXPECT_EQ(ratios.exitCode, 2);
  EXPECT_NE(ratios.standardError.find("--host-ratios"), std::string::npos) << ratios.standardError;
  const int unused = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(unused, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(unused, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));  // bound, never listening
  const Finished refused = RunBridgeToEnd(
      {"--dropfile", dorinfo.string(), "--connect", "127.0.0.1:" + port, bbs.Door()});
  ::close(unused);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.standardError.find("127.0.0.1:" + port + ": Connection refused"),
            std::string::npos)
      << refused.standardError;
  // ENiGMA's io: socket without --connect: a DOOR32.SYS socket with no
  // handle and no terminal. The refusal names both ways to give the line.
  const fs::path door32 = bbs.Host() / "DOOR32.SYS";
  WriteFile(door32, Lines({"2", "-1", "57600", "ENiGMA 1/2 BBS", "1", "Martin Eklund", "martin",
                           "50", "60", "1", "1"},
                          "\r\n"));
  const Finished noHandle = RunBridgeToEnd({"--dropfile", door32.string(), bbs.Door()});
  EXPECT_EQ(noHandle.exitCode, 1);
  EXPECT_NE(noHandle.standardError.find("--connect HOST:PORT"), std::string::npos)
      << noHandle.standardError;
  EXPECT_EQ(FileBytes(systemDir / "EXITINFO.BBS"), recordBefore);
  EXPECT_EQ(FileBytes(systemDir / "DORINFO1.DEF"), dropBefore);
}

}  // namespace
}  // namespace taviron::bridge_test
