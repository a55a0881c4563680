// The bundled transfer program against a caller whose program pauses before
// and after each file: every download goes in one ZMODEM session, each
// arrives whole, each logged time is that file's own (the pauses are not in
// it), and the sysop's terminal shows the progress box above the status line
// without disturbing the rest of the door's screen.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/pacing_caller.h"
#include "tests/support/e2e/pty_process.h"
#include "tests/support/e2e/sample_bbs.h"
#include "tests/support/e2e/vterm_screen.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

struct Logged {
  char direction;
  unsigned long bytes;
  long seconds;
  std::string name;
};

std::vector<Logged> LinesAfter(const std::string& log, const std::string& old) {
  std::vector<Logged> lines;
  std::istringstream rest(log.substr(old.size()));
  for (std::string line; std::getline(rest, line);) {
    if (line.size() < 32) continue;
    const long seconds = std::atol(line.substr(22, 2).c_str()) * 3600 +
                         std::atol(line.substr(25, 2).c_str()) * 60 +
                         std::atol(line.substr(28, 2).c_str());
    if (line.back() == '\r') line.pop_back();
    lines.push_back({line[11], std::strtoul(line.substr(12, 9).c_str(), nullptr, 10), seconds,
                     line.substr(31)});
  }
  return lines;
}

double Seconds(PacingCaller::Time from, PacingCaller::Time to) {
  return std::chrono::duration<double>(to - from).count();
}

const std::string kStatusLine =
    " <F1 = Toggle Status Border> <Alt-H = Hang-up User, Return to BBS>              ";

TEST(BimodemBatch, OneSessionOwnTimesAndAProgressBoxAboveTheStatusLine) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const fs::path batch = bbs.DriveC() / "FILES" / "BATCH";
  fs::create_directories(batch);
  // At 200 KB/s each file takes one to three seconds on the line.
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"A1.BIN", 300000}, {"B2.BIN", 560000}, {"C3.BIN", 420000}};
  for (const auto& [name, size] : files) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    std::ofstream(batch / name, std::ios::binary) << bytes;
  }
  std::ofstream(bbs.DriveC() / "BBS" / "WORK" / "TRLIST.TMP", std::ios::binary)
      << "C:\\FILES\\BATCH\\*.bin      \r\n";
  const fs::path downloads = bbs.Root() / "caller-downloads";
  fs::create_directories(downloads);
  const fs::path upload = bbs.Root() / "NOTE.TXT";
  std::ofstream(upload, std::ios::binary) << "an upload\r\n";
  const std::string oldLog = bbs.Read("BIMODEM/BIMODEM.LOG");

  const Pacing pacing{
      .bytesPerSecond = 200000, .holdOffer = milliseconds(2500), .holdReady = milliseconds(2500)};
  PacingCaller caller(bbs.Door() / "COM1", downloads, {upload}, pacing);
  ProgramStart start = TransferStart(bbs, {"/U", "@C:\\BBS\\WORK\\TRLIST.TMP"});
  start.environment = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=xterm-256color"};
  PtyProcess program(start);

  // The door's screen as the run begins: a top row, the status line.
  VtermScreen local(VtermScreen::Encoding::Utf8);
  local.Feed("\x1b[2J\x1b[1;1HTOP ROW\x1b[25;1H" + kStatusLine + "\x1b[12;1H");
  bool sawCount = false;
  bool sawPartBar = false;
  bool statusKept = true;
  bool topKept = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!(program.Ended() && program.Terminal() < 0) &&
         std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    if (program.Terminal() >= 0) fds.push_back({program.Terminal(), POLLIN, 0});
    for (int fd : caller.Descriptors()) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 5);
    std::string shown;
    program.Read(shown);
    local.Feed(shown);
    caller.Pump();
    sawCount = sawCount || local.Shows("Sending file 2 of 3: C:\\FILES\\BATCH\\B2.BIN");
    const auto bar = local.Find("[");
    if (bar && bar->row >= 19 && bar->row <= 24) {
      const std::string cells = local.Text(bar->row, bar->column + 1, 64);
      sawPartBar = sawPartBar || (cells.find("\u2588") != std::string::npos &&
                                  cells.find("\u2591") != std::string::npos);
    }
    statusKept = statusKept && local.Text(25, 1, 80) == kStatusLine;
    topKept = topKept && local.Text(1, 1, 7) == "TOP ROW";
  }
  ASSERT_TRUE(program.Ended()) << local.Dump();
  EXPECT_EQ(program.ExitCode(), 0) << local.Dump();

  // One session for all the downloads, then one for the upload.
  EXPECT_EQ(caller.DownloadSessions(), 1);
  EXPECT_EQ(caller.UploadSessions(), 1);
  EXPECT_EQ(caller.ExitCodes(), (std::vector<int>{0, 0}));
  for (const auto& [name, size] : files) {
    EXPECT_EQ(FileBytes(downloads / name), FileBytes(batch / name)) << name;
  }
  EXPECT_EQ(bbs.Read("BBS/UPLOADS/NOTE.TXT"), "an upload\r\n");

  const std::vector<Logged> logged = LinesAfter(bbs.Read("BIMODEM/BIMODEM.LOG"), oldLog);
  ASSERT_EQ(logged.size(), files.size() + 1) << bbs.Read("BIMODEM/BIMODEM.LOG");
  const std::vector<PacingCaller::FileTimes>& real = caller.Files();
  ASSERT_EQ(real.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(logged[i].direction, 'S');
    EXPECT_EQ(logged[i].name, "C:\\FILES\\BATCH\\" + files[i].first);
    EXPECT_EQ(logged[i].bytes, files[i].second);
    const double took = Seconds(real[i].firstData, real[i].dataEnd);
    EXPECT_LE(std::fabs(double(logged[i].seconds) - took), 1.0)
        << files[i].first << " logged " << logged[i].seconds << " s, took " << took << " s";
    if (i > 0) {
      // The caller really did wait before this file and after the one before.
      EXPECT_GE(Seconds(real[i - 1].dataEnd, real[i].firstData), 4.5) << files[i].first;
    }
  }
  EXPECT_EQ(logged.back().direction, 'R');
  EXPECT_EQ(logged.back().name, "C:\\BBS\\UPLOADS\\NOTE.TXT");

  EXPECT_TRUE(sawCount) << "the file count was never shown";
  EXPECT_TRUE(sawPartBar) << "the bar was never seen part filled";
  EXPECT_TRUE(statusKept) << "row 25 changed";
  EXPECT_TRUE(topKept) << "the screen scrolled or row 1 was written";
  // The box is gone at the end; the rest of the screen is as it was.
  for (int row = 19; row <= 24; ++row) {
    EXPECT_EQ(local.Row(row), std::string(80, ' ')) << row << "\n" << local.Dump();
  }
  EXPECT_EQ(local.Text(25, 1, 80), kStatusLine);
}

}  // namespace
}  // namespace taviron::e2e
