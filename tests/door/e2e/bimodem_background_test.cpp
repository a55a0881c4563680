// The transfer program started in a process group of its own that is not the
// terminal's foreground group, on a terminal with "tostop" set: its progress
// box still reaches the terminal and the program runs to its end instead of
// being stopped at its first drawing.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>

#include "tests/support/e2e/pty_process.h"
#include "tests/support/e2e/sample_bbs.h"
#include "tests/support/e2e/vterm_screen.h"

namespace taviron::e2e {
namespace {

TEST(BimodemBackground, DrawsAndEndsFromABackgroundProcessGroup) {
  SampleBbs bbs(SampleBbs::Mode::Local);
  // No caller on the line: the run waits for uploads, finds the line's end
  // and stops.
  const std::string program = (bbs.DriveC() / "BIMODEM" / "BIMODEM").string();
  ProgramStart start;
  start.arguments = {"/bin/sh", "-c",
                     "set -m; stty tostop; '" + program +
                         "' --line=/dev/null --wait=1 & wait $!; echo \"ended $?\""};
  start.directory = bbs.Door().string();
  PtyProcess shell(start);
  VtermScreen screen(VtermScreen::Encoding::Utf8);
  std::string written;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(shell.Ended() && shell.Terminal() < 0) && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{shell.Terminal(), POLLIN, 0};
    ::poll(&fd, 1, 20);
    std::string bytes;
    shell.Read(bytes);
    screen.Feed(bytes);
    written += bytes;
  }
  ASSERT_TRUE(shell.Ended()) << "the program was stopped\n" << screen.Dump();
  // The box is drawn and cleared again; its title passed on the terminal.
  EXPECT_NE(written.find(" BIMODEM "), std::string::npos) << screen.Dump();
  EXPECT_TRUE(screen.Shows("ended 0")) << screen.Dump();
}

}  // namespace
}  // namespace taviron::e2e
