// The bundled transfer program on its own, started in the sample's door
// directory as the door starts it, against a caller's end of COM1 that
// answers with lrzsz: what reaches the caller, what arrives from it, and the
// log lines that the door reads afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e/line_session.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

struct LogEntry {
  char direction;
  unsigned long bytes;
  std::string name;
};

// The lines after `old`, each checked against the columns the door reads.
std::vector<LogEntry> NewEntries(const std::string& log, const std::string& old) {
  std::vector<LogEntry> entries;
  EXPECT_EQ(log.substr(0, old.size()), old) << "earlier lines changed";
  std::istringstream lines(log.substr(old.size()));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "no CR LF: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 32) {
      ADD_FAILURE() << "short line: " << line;
      continue;
    }
    EXPECT_EQ(line.substr(0, 2), "  ") << line;
    EXPECT_EQ(line[21], ' ') << line;
    EXPECT_EQ(line[24], ':') << line;
    EXPECT_EQ(line[27], ':') << line;
    EXPECT_EQ(line[30], ' ') << line;
    entries.push_back(
        {line[11], std::strtoul(line.substr(12, 9).c_str(), nullptr, 10), line.substr(31)});
  }
  return entries;
}

struct TransferCase {
  const char* name;
  bool withList;        // the door's list of four entries, one of them a repeat
  bool callerReceives;  // the caller's rz takes the files; otherwise it cancels them
  bool callerUploads;
  bool callerSilent;              // nobody reads the line at all
  std::vector<std::string> sent;  // DOS names logged as sent, in order
  bool received;                  // the upload is logged as received
  int exitCode;
  const char* message = nullptr;  // shown on the sysop's terminal during the run
};

void PrintTo(const TransferCase& transfer, std::ostream* out) {
  *out << transfer.name;
}

class TransferProgram : public ::testing::TestWithParam<TransferCase> {};

TEST_P(TransferProgram, SendsReceivesAndLogsWhatArrivedWhole) {
  const TransferCase& transfer = GetParam();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  // A directory whose name matches the pattern is no file to send.
  fs::create_directory(bbs.DriveC() / "FILES" / "COMM" / "SUB.ZIP");
  std::ofstream(bbs.DriveC() / "BBS" / "WORK" / "TRLIST.TMP", std::ios::binary)
      << "C:\\FILES\\COMM\\*.zip       \r\n"
      << "C:\\FILES\\TEXTS\\readme.txt  \r\n"
      << "C:\\FILES\\COMM\\fossil5.zip  \r\n";
  const fs::path downloads = bbs.Root() / "caller-downloads";
  const fs::path upload = bbs.Root() / "CALLER.BIN";
  fs::create_directories(downloads);
  const std::string uploadBytes(3456, '\xA5');
  std::ofstream(upload, std::ios::binary) << uploadBytes;
  // The caller's program sends the file's mode with it; a set-user-ID
  // executable must not arrive as one.
  fs::permissions(upload, fs::perms::set_uid | fs::perms::owner_all | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string oldLog = bbs.Read("BIMODEM/BIMODEM.LOG");

  std::vector<std::string> arguments = {"--wait=2"};
  if (transfer.withList) {
    arguments.insert(arguments.end(), {"/U", "@C:\\BBS\\WORK\\TRLIST.TMP"});
  }
  LineSession session(bbs, true, TransferStart(bbs, arguments));
  if (transfer.callerReceives) session.Caller().ReceiveInto(downloads);
  if (transfer.callerUploads) session.Caller().OfferUploads({upload});
  if (transfer.callerSilent) session.SilenceCaller();
  // Its messages appear in its box above the status line, not as lines of their own.
  if (transfer.message) {
    ASSERT_TRUE(session.WaitForLocal(transfer.message, std::chrono::seconds(30)))
        << session.Local().Dump();
    const Position shown = *session.Local().Find(transfer.message);
    EXPECT_GE(shown.row, 19);
    EXPECT_LE(shown.row, 24);
  }
  ASSERT_TRUE(session.WaitForEnd(std::chrono::seconds(60))) << session.Local().Dump();
  // At the end nothing of it is left on the sysop's screen.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session.Local().Row(row), std::string(80, ' ')) << session.Local().Dump();
  }
  EXPECT_EQ(session.ExitCode(), transfer.exitCode) << session.Local().Dump();

  const std::vector<LogEntry> entries = NewEntries(bbs.Read("BIMODEM/BIMODEM.LOG"), oldLog);
  std::vector<std::string> sent;
  bool received = false;
  for (const LogEntry& entry : entries) {
    if (entry.direction == 'S') {
      sent.push_back(entry.name);
      std::string onDriveC = entry.name.substr(3);  // past "C:\"
      std::replace(onDriveC.begin(), onDriveC.end(), '\\', '/');
      const fs::path source = bbs.DriveC() / onDriveC;
      const std::string bytes = FileBytes(source);
      EXPECT_EQ(entry.bytes, bytes.size()) << entry.name;
      EXPECT_EQ(FileBytes(downloads / source.filename()), bytes) << entry.name;
    } else {
      ASSERT_EQ(entry.direction, 'R');
      EXPECT_EQ(entry.name, "C:\\BBS\\UPLOADS\\CALLER.BIN");
      EXPECT_EQ(entry.bytes, uploadBytes.size());
      received = true;
    }
  }
  EXPECT_EQ(sent, transfer.sent);
  EXPECT_EQ(received, transfer.received);
  EXPECT_EQ(bbs.Read("BBS/UPLOADS/CALLER.BIN"), received ? uploadBytes : "");
  if (received) {
    EXPECT_EQ(fs::status(bbs.DriveC() / "BBS" / "UPLOADS" / "CALLER.BIN").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
  }
  EXPECT_FALSE(fs::exists(downloads / "SUB.ZIP"));
}

const std::vector<std::string> kListed = {
    "C:\\FILES\\COMM\\FOSSIL5.ZIP", "C:\\FILES\\COMM\\QMTERM24.ZIP", "C:\\FILES\\COMM\\ZMDM110.ZIP",
    "C:\\FILES\\TEXTS\\README.TXT"};

INSTANTIATE_TEST_SUITE_P(
    Bimodem, TransferProgram,
    ::testing::Values(
        TransferCase{"DownloadsAndAnUpload", true, true, true, false, kListed, true, 0},
        TransferCase{"UploadOnly", false, false, true, false, {}, true, 0},
        TransferCase{"CallerCancelsEverything",
                     true,
                     false,
                     false,
                     false,
                     {},
                     false,
                     1,
                     "4 files were not sent: C:\\FILES\\COMM\\FOSSIL5.ZIP"},
        TransferCase{"NobodyAnswers", true, false, false, true, {}, false, 1, "nobody answered"}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return info.param.name; });

}  // namespace
}  // namespace taviron::e2e
