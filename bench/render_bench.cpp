// Local rendering: the bytes the console's painter writes to the sysop's
// terminal for one short PrintAt against a full repaint of the screen. The
// renderer runs in a child process on a pseudo-terminal of 80x25; this side
// counts what arrives there. Target: bytes proportional to the cells changed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "layers/platform/linux/terminal/terminal.h"
#include "layers/platform/screen_model.h"

namespace taviron::bench {
namespace {

using platform::kScreenColumns;
using platform::kScreenRows;

// What the renderer is asked to change before it presents the screen.
struct Change {
  int cells = 0;  // 0: every cell of the screen
  int round = 0;  // alternates the characters, so that every cell changes
  bool newColour = false;
};

// Varied text, as screens hold: runs of one character would let the
// terminal's repeat capability make the output look cheaper than it is.
std::string Text(int length, int seed) {
  static constexpr char kWords[] = "Select files for download, locate a file, statistics. ";
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(kWords[(seed + i) % (sizeof kWords - 1)]);
  return text;
}

// The renderer's side: the door's model and view, driven by requests.
[[noreturn]] void ServeRenderer(int requests, int acks) {
  auto console = platform::linux_host::TerminalConsole::Open();
  platform::ScreenModel model;
  console->Present(model);
  const char ready = 'R';
  [[maybe_unused]] auto sent = ::write(acks, &ready, 1);
  Change change;
  while (::read(requests, &change, sizeof change) == sizeof change) {
    if (change.cells == 0) {
      // A screen of text like the door's, each row in a colour of its own;
      // the next round shifts every character and colour.
      for (int row = 1; row <= kScreenRows; ++row) {
        model.SetColour((row + change.round) % 15 + 1, (row + change.round) % 2);
        model.MoveCursor(row, 1);
        model.Print(Text(row == kScreenRows ? kScreenColumns - 1 : kScreenColumns,
                         row * kScreenColumns + change.round));
      }
    } else {
      // What PrintAt does to the local screen: a move, then the text.
      model.SetColour(change.newColour && change.round % 2 == 0 ? 12 : 7, 0);
      model.MoveCursor(12, 20);
      model.Print(Text(change.cells, change.round));
    }
    console->Present(model);
    sent = ::write(acks, &ready, 1);
  }
  console->Shutdown();
  std::_Exit(0);
}

class Renderer {
 public:
  Renderer() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("no pty");
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenColumns;
    ::ioctl(master_, TIOCSWINSZ, &size);
    const std::string slaveName = ::ptsname(master_);
    int requests[2];
    int acks[2];
    if (::pipe(requests) != 0 || ::pipe(acks) != 0) Fail("no pipe");
    child_ = ::fork();
    if (child_ == 0) {
      // Only the renderer's own ends stay open here, so that it sees the
      // end of the requests when this side closes them.
      ::close(requests[1]);
      ::close(acks[0]);
      ::close(master_);
      ::setsid();
      const int slave = ::open(slaveName.c_str(), O_RDWR);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ServeRenderer(requests[0], acks[1]);
    }
    ::close(requests[0]);
    ::close(acks[1]);
    requests_ = requests[1];
    acks_ = acks[0];
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    startupBytes_ = AwaitAck();
    if (startupBytes_ == 0) Fail("the renderer drew nothing: no terminal?");
  }

  ~Renderer() {
    ::close(requests_);
    std::string rest;
    while (::waitpid(child_, nullptr, WNOHANG) == 0) Drain(rest, 10);
    ::close(master_);
  }

  // The bytes the renderer wrote for one change.
  std::size_t Render(const Change& change) {
    if (::write(requests_, &change, sizeof change) != sizeof change) Fail("renderer gone");
    return AwaitAck();
  }
  // What the last change wrote.
  const std::string& LastFrame() const { return last_; }

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "bench_render: %s\n", what);
    std::exit(2);
  }

  // Reads the terminal until nothing more is waiting or `waitMs` passes.
  bool Drain(std::string& into, int waitMs) {
    pollfd watched{master_, POLLIN, 0};
    if (::poll(&watched, 1, waitMs) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  // Everything written before the renderer's acknowledgement, which it sends
  // only once its writes to the terminal have returned.
  std::size_t AwaitAck() {
    std::string bytes;
    for (;;) {
      pollfd watched[2] = {{master_, POLLIN, 0}, {acks_, POLLIN, 0}};
      if (::poll(watched, 2, 10000) <= 0) Fail("renderer stalled");
      if ((watched[0].revents & POLLIN) != 0) Drain(bytes, 0);
      if ((watched[1].revents & POLLIN) != 0) {
        char ack = 0;
        if (::read(acks_, &ack, 1) != 1) Fail("renderer ended");
        while (Drain(bytes, 0)) {
        }
        last_ = bytes;
        return bytes.size();
      }
    }
  }

  int master_ = -1;
  int requests_ = -1;
  int acks_ = -1;
  pid_t child_ = -1;
  std::size_t startupBytes_ = 0;
  std::string last_;
};

// The bytes of a frame with control codes made visible.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 27) {
      shown += "\\e";
    } else if (byte < 32 || byte == 127) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      shown += code;
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

Renderer& Terminal() {
  static Renderer renderer;
  return renderer;
}

void Measure(benchmark::State& state, const char* name, Change change) {
  Terminal().Render(change);  // the first frame also settles colours and cursor
  std::size_t bytes = 0;
  for (auto _ : state) {
    ++change.round;
    bytes += Terminal().Render(change);
  }
  const double cells = change.cells == 0 ? kScreenRows * kScreenColumns - 1 : change.cells;
  const double perFrame = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  state.counters["cells"] = cells;
  state.counters["bytes"] = perFrame;
  state.counters["bytes_per_cell"] = perFrame / cells;
  if (std::getenv("TAVIRON_BENCH_SHOW_BYTES") != nullptr && change.cells != 0) {
    std::fprintf(stderr, "%s/%d, last frame: %s\n", name, change.cells,
                 Visible(Terminal().LastFrame()).c_str());
  }
}

void PrintAt(benchmark::State& state) {
  Measure(state, "PrintAt", {static_cast<int>(state.range(0)), 0, false});
}

void PrintAtNewColour(benchmark::State& state) {
  Measure(state, "PrintAtNewColour", {static_cast<int>(state.range(0)), 0, true});
}

void FullRepaint(benchmark::State& state) {
  Measure(state, "FullRepaint", {0, 0, false});
}

BENCHMARK(PrintAt)->Arg(1)->Arg(10)->Arg(40)->Arg(80)->Iterations(200)->Unit(
    benchmark::kMicrosecond);
BENCHMARK(PrintAtNewColour)->Arg(10)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullRepaint)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace taviron::bench

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  taviron::bench::Terminal();  // started before any timing
  const auto results = taviron::bench::RunBenchmarks(argc, argv);
  const auto full = results.counters.find("FullRepaint");
  std::printf("\n%-22s %8s %10s %14s %16s\n", "frame", "cells", "bytes", "bytes per cell",
              "share of repaint");
  for (const auto& [name, counters] : results.counters) {
    const double bytes = counters.at("bytes");
    std::printf("%-22s %8.0f %10.1f %14.2f", name.c_str(), counters.at("cells"), bytes,
                counters.at("bytes_per_cell"));
    if (full != results.counters.end()) {
      std::printf(" %15.2f%%", 100.0 * bytes / full->second.at("bytes"));
    }
    std::printf("\n");
  }
  return 0;
}
