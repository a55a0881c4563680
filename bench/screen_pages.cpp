// Times a full page of the area list and of the locator as the caller gets
// it: from the key to the page's last byte, and from its first byte to its
// last; beside it, the same bytes written in one write() to a fresh
// pseudo-terminal and read back, the floor for putting that page on a line.
#include "bench/screen_pages.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

#include "bench/bench_door.h"

namespace taviron::bench {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kPagePrompt = "Press <ENTER> to continue, <SPACE> to stop.";
constexpr int kAreas = 40;

// One FLSEARCH.BBS record: name, path, security 0 and no flags.
std::string AreaRecord(const std::string& name, const std::string& path) {
  std::string record(253, '\0');
  record[0] = static_cast<char>(name.size());
  record.replace(1, name.size(), name);
  record[61] = static_cast<char>(path.size());
  record.replace(62, path.size(), path);
  return record;
}

void WriteAreas(const std::filesystem::path& dir) {
  const std::array<const char*, 6> paths = {"C:\\FILES\\TEXTS", "C:\\FILES\\GAMES",
                                            "C:\\FILES\\COMM",  "C:\\FILES\\BETA",
                                            "C:\\FILES\\SYSOP", "C:\\FILES\\MEMBERS"};
  std::string file;
  for (int area = 1; area <= kAreas; ++area) {
    file += AreaRecord("Benchmark area " + std::to_string(area) + " of the sample board",
                       paths[static_cast<std::size_t>(area) % paths.size()]);
  }
  std::ofstream(dir / "drive_c" / "BBS" / "FLSEARCH.BBS", std::ios::binary) << file;
}

// The floor: `bytes` written at once into a pseudo-terminal's slave and read
// from its master; milliseconds from the write to the last byte.
class Replay {
 public:
  Replay() : pty_(OpenPty()) {
    slave_ = ::open(pty_.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
  }
  ~Replay() {
    ::close(slave_);
    ::close(pty_.master);
  }
  double Time(const std::string& bytes) {
    const auto start = Clock::now();
    if (::write(slave_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      Die("replay write");
    }
    std::size_t got = 0;
    char buffer[65536];
    while (got < bytes.size()) {
      pollfd watched{pty_.master, POLLIN, 0};
      if (::poll(&watched, 1, 1000) <= 0) Die("replay read");
      const ssize_t n = ::read(pty_.master, buffer, sizeof buffer);
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    return Ms(Clock::now() - start);
  }

 private:
  Pty pty_;
  int slave_ = -1;
};

struct PageTimes {
  std::vector<double> keyToLast, firstToLast, replay;
  std::vector<double> bytes;
};

// Times one page that the key `key` brings, from `from`; leaves the door at
// the page prompt.
void TimePage(BenchDoor& d, std::string_view key, Replay& replay, PageTimes& times) {
  const std::size_t before = d.Line().size();
  const auto typed = Clock::now();
  d.Type(key);
  const std::size_t end = d.AwaitLine(kPagePrompt, before);
  if (end == std::string::npos) Die("no page prompt");
  times.keyToLast.push_back(Ms(d.ArrivalOf(end - 1) - typed));
  times.firstToLast.push_back(Ms(d.ArrivalOf(end - 1) - d.ArrivalOf(before)));
  const std::string page = d.Line().substr(before, end - before);
  times.bytes.push_back(static_cast<double>(page.size()));
  times.replay.push_back(replay.Time(page));
}

void BackToMenu(BenchDoor& d, std::string_view keys) {
  const std::size_t before = d.Line().size();
  d.Type(keys);
  if (d.AwaitLine(kMenuEnd, before) == std::string::npos) Die("no menu after the page");
  d.Settle(milliseconds(50));
}

void Report(const char* name, const PageTimes& t) {
  std::printf("== %s page: %.0f bytes\n", name, Percentile(t.bytes, 50));
  PrintSpread("  key to last byte", t.keyToLast);
  PrintSpread("  first to last byte", t.firstToLast);
  PrintSpread("  replay, one write()", t.replay);
  const double replay = Percentile(t.replay, 50);
  std::printf("RESULT %s_page_key_to_last_ms %.3f\n", name, Percentile(t.keyToLast, 50));
  std::printf("RESULT %s_page_first_to_last_ms %.3f\n", name, Percentile(t.firstToLast, 50));
  std::printf("RESULT %s_page_replay_ms %.3f\n", name, replay);
  std::printf("RESULT %s_page_key_ratio %.2f\n", name, Percentile(t.keyToLast, 50) / replay);
  std::printf("RESULT %s_page_line_ratio %.2f\n", name, Percentile(t.firstToLast, 50) / replay);
}

}  // namespace

int ScreenPages(const std::string& door, const std::filesystem::path& dir, int runs) {
  WriteAreas(dir);
  BenchDoor d(door, dir);
  if (d.AwaitLine(kMenuEnd) == std::string::npos) Die("no menu on the line");
  d.Settle(milliseconds(300));
  Replay replay;
  PageTimes areas, locator;
  for (int run = 0; run < runs; ++run) {
    // Item 1: the first 20 areas, then Space ends the list and an empty area
    // number returns to the menu.
    TimePage(d, "1", replay, areas);
    const std::size_t paged = d.Line().size();
    d.Type(" ");
    if (d.AwaitLine("Select area to download from:", paged) == std::string::npos) {
      Die("no area prompt");
    }
    d.Settle(milliseconds(20));
    BackToMenu(d, "\r");

    // Item 6 with *.*: the areas and their files up to the first page prompt.
    const std::size_t before = d.Line().size();
    d.Type("6");
    if (d.AwaitLine("Type in filename to locate", before) == std::string::npos) {
      Die("no locator prompt");
    }
    for (char c : std::string("*.*")) {
      const std::size_t at = d.Line().size();
      d.Type(std::string(1, c));
      d.AwaitLine(std::string(1, c), at);
      d.Settle(milliseconds(5));
    }
    TimePage(d, "\r", replay, locator);
    BackToMenu(d, " ");
  }
  Report("area_list", areas);
  Report("locator", locator);
  return 0;
}

}  // namespace taviron::bench
