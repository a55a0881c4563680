// The bundled transfer program under a host that changes the line as ENiGMA
// does (every LF towards the caller becomes CR LF, each of the caller's
// replies arrives twice): with control characters escaped on both sides the
// download and the upload pass byte for byte and each is logged once; without
// it the download breaks and nothing is logged for it.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/pacing_caller.h"
#include "tests/support/e2e/pty_process.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

// The log's transfer lines after `old`: direction letter and byte count.
std::vector<std::string> LoggedAfter(const std::string& log, const std::string& old) {
  std::vector<std::string> lines;
  std::string rest = log.substr(old.size());
  for (std::size_t end; (end = rest.find("\r\n")) != std::string::npos; rest.erase(0, end + 2)) {
    const std::string line = rest.substr(0, end);
    if (line.size() > 21) lines.push_back(line.substr(11, 10));
  }
  return lines;
}

TEST(BimodemEscape, ALineThatChangesControlCharactersCarriesEscapedSessionsWhole) {
  struct Case {
    bool escape;
    int exitCode;
    std::vector<std::string> logged;
  };
  const std::vector<Case> cases = {
      {true, 0, {"S   120000", "R       12"}},
      // The caller's uploads cross the host unchanged, so only they pass.
      {false, 1, {"R       12"}},
  };
  for (const Case& c : cases) {
    SampleBbs bbs(SampleBbs::Mode::Remote);
    std::string bytes(120000, '\0');
    // Every byte value, LF and the flow-control bytes among them.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 & 0xFF);
    std::ofstream(bbs.DriveC() / "FILES" / "COMM" / "ALLBYTES.BIN", std::ios::binary) << bytes;
    std::ofstream(bbs.DriveC() / "BBS" / "WORK" / "TRLIST.TMP", std::ios::binary)
        << "C:\\FILES\\COMM\\allbytes.bin\r\n";
    const fs::path downloads = bbs.Root() / "caller-downloads";
    fs::create_directories(downloads);
    const fs::path upload = bbs.Root() / "NOTE.TXT";
    std::ofstream(upload, std::ios::binary) << "line\none\r\n\x11\x13";
    const std::string oldLog = bbs.Read("BIMODEM/BIMODEM.LOG");

    PacingCaller caller(bbs.Door() / "COM1", downloads, {upload},
                        Pacing{.bytesPerSecond = 50'000'000, .hostChangesLine = true});
    std::vector<std::string> arguments = {"/U", "@C:\\BBS\\WORK\\TRLIST.TMP", "--wait=5"};
    if (c.escape) arguments.push_back("--escape");
    PtyProcess program(TransferStart(bbs, arguments));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!(program.Ended() && program.Terminal() < 0) &&
           std::chrono::steady_clock::now() < deadline) {
      std::vector<pollfd> fds;
      if (program.Terminal() >= 0) fds.push_back({program.Terminal(), POLLIN, 0});
      for (int fd : caller.Descriptors()) fds.push_back({fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 5);
      std::string shown;
      program.Read(shown);
      caller.Pump();
    }
    ASSERT_TRUE(program.Ended()) << "escape " << c.escape;
    EXPECT_EQ(program.ExitCode(), c.exitCode) << "escape " << c.escape;
    EXPECT_EQ(LoggedAfter(bbs.Read("BIMODEM/BIMODEM.LOG"), oldLog), c.logged)
        << "escape " << c.escape;
    if (c.escape) {
      EXPECT_EQ(FileBytes(downloads / "ALLBYTES.BIN"), bytes);
      EXPECT_EQ(bbs.Read("BBS/UPLOADS/NOTE.TXT"), "line\none\r\n\x11\x13");
    }
  }
}

}  // namespace
}  // namespace taviron::e2e
