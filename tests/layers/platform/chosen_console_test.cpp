// The console that waits for the session's line: until the choice it is the
// other console (socket or nowhere) and the log is written; a line on the
// terminal keeps it there; any other line, or a local session, hands the
// terminal to the sysop, gives up the other console and silences the log.
// The console left to its first use asks whether the terminal can be drawn
// on only then, once, and opens the other console only when it cannot.
#include "layers/platform/linux/terminal/chosen_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace taviron::platform::linux_host {
namespace {

// A console that records what it is asked for.
struct Recorded {
  int presents = 0;
  int shutdowns = 0;
  int beeps = 0;
  int serves = 0;
};

class RecordingConsole final : public TerminalConsole, public Beeper, public WaitActivity {
 public:
  RecordingConsole(Recorded& record, std::string key, int descriptor)
      : record_(record), key_(std::move(key)), descriptor_(descriptor) {}
  void Present(const ScreenModel&) override { ++record_.presents; }
  void Suspend() override {}
  void Resume() override {}
  std::string ReadKey() override { return key_; }
  bool KeyWaiting() override { return !key_.empty(); }
  int InputDescriptor() const override { return descriptor_; }
  void Shutdown() override { ++record_.shutdowns; }
  void Beep() override { ++record_.beeps; }
  int Descriptor() const override { return descriptor_; }
  void Serve() override { ++record_.serves; }

 private:
  Recorded& record_;
  std::string key_;
  int descriptor_;
};

class RecordingLog final : public SystemLog {
 public:
  explicit RecordingLog(std::vector<std::string>& lines) : lines_(lines) {}
  void Write(std::string_view line) override { lines_.emplace_back(line); }

 private:
  std::vector<std::string>& lines_;
};

struct ChoiceCase {
  const char* name;
  bool terminalIsLine;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
  *out << c.name;
}

class ChosenConsoleTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChosenConsoleTest, FollowsTheFirstDecisionOnly) {
  const ChoiceCase& c = GetParam();
  Recorded terminal;
  Recorded elsewhere;
  auto elsewhereConsole = std::make_unique<RecordingConsole>(elsewhere, "", 41);
  RecordingConsole* other = elsewhereConsole.get();
  ChosenConsole console(std::make_unique<RecordingConsole>(terminal, "t", -1),
                        std::move(elsewhereConsole), other, other);
  std::vector<std::string> lines;
  ChosenLog log(console, std::make_unique<RecordingLog>(lines));
  std::vector<bool> heard;
  console.OnChosen([&](bool onTerminal) { heard.push_back(onTerminal); });
  const ScreenModel screen;

  // Undecided: the other console, the log written, the terminal untouched.
  console.Present(screen);
  console.Beep();
  console.Serve();
  log.Write("before");
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.Descriptor(), 41);
  EXPECT_EQ(console.InputDescriptor(), -1);
  EXPECT_EQ(terminal.presents, 0);
  EXPECT_EQ(elsewhere.presents, 1);
  EXPECT_EQ(elsewhere.beeps, 1);
  EXPECT_EQ(elsewhere.serves, 1);

  console.Decide(c.terminalIsLine);
  console.Decide(!c.terminalIsLine);
  EXPECT_EQ(heard, std::vector<bool>{!c.terminalIsLine});
  EXPECT_EQ(console.OnTerminal(), !c.terminalIsLine);
  console.Present(screen);
  log.Write("after");
  if (c.terminalIsLine) {
    EXPECT_EQ(terminal.presents, 0);
    EXPECT_EQ(elsewhere.presents, 2);
    EXPECT_EQ(elsewhere.shutdowns, 0);
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_EQ(lines, (std::vector<std::string>{"before", "after"}));
  } else {
    EXPECT_EQ(terminal.presents, 1);
    EXPECT_EQ(elsewhere.presents, 1);
    EXPECT_EQ(elsewhere.shutdowns, 1) << "the socket is given up";
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_EQ(console.ReadKey(), "t");
    EXPECT_EQ(lines, std::vector<std::string>{"before"});
  }
  console.Shutdown();
  EXPECT_EQ(terminal.shutdowns, c.terminalIsLine ? 0 : 1);
  EXPECT_EQ(elsewhere.shutdowns, 1);
}

// Once the terminal is the console its keys wake the door's wait; a
// terminal that has gone would wake it at once for ever, so it is dropped.
TEST(ChosenConsoleTerminal, AGoneTerminalIsWatchedNoMore) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Recorded terminal;
  Recorded elsewhere;
  ChosenConsole console(std::make_unique<RecordingConsole>(terminal, "", ends[0]),
                        std::make_unique<RecordingConsole>(elsewhere, "", 41), nullptr, nullptr);
  console.Decide(false);
  EXPECT_EQ(console.Descriptor(), ends[0]);
  console.Serve();
  EXPECT_EQ(console.Descriptor(), ends[0]) << "nothing wrong yet";
  ::close(ends[1]);
  console.Serve();
  EXPECT_EQ(console.Descriptor(), -1);
  ::close(ends[0]);
}

// Each way the door first uses its console but a look for a key settles the choice.
struct FirstUseCase {
  const char* name;
  std::function<void(ChosenConsole&, ChosenLog&)> use;
};

void PrintTo(const FirstUseCase& c, std::ostream* out) {
  *out << c.name;
}

class ChosenAtFirstUse : public ::testing::TestWithParam<std::tuple<FirstUseCase, bool>> {};

TEST_P(ChosenAtFirstUse, AsksOnceAndOpensTheOtherConsoleOnlyWhenNeeded) {
  const auto& [firstUse, drawable] = GetParam();
  // The terminal's keys arrive on a pipe that stays open.
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  Recorded terminal;
  Recorded elsewhere;
  int asked = 0;
  int opened = 0;
  ChosenConsole console(
      std::make_unique<RecordingConsole>(terminal, "t", keys[0]),
      [&, drawable = drawable] {
        ++asked;
        return drawable;
      },
      [&] {
        ++opened;
        auto other = std::make_unique<RecordingConsole>(elsewhere, "", 41);
        RecordingConsole* raw = other.get();
        return ConsoleElsewhere{std::move(other), raw, raw};
      });
  std::vector<std::string> lines;
  ChosenLog log(console, std::make_unique<RecordingLog>(lines));
  std::vector<bool> heard;
  console.OnChosen([&](bool onTerminal) { heard.push_back(onTerminal); });
  console.Decide(false);  // a line does not decide this console

  EXPECT_TRUE(console.LeftToFirstUse());
  EXPECT_EQ(asked, 0) << "nothing asked before the first use";
  EXPECT_EQ(console.Descriptor(), keys[0]) << "the terminal's keys are watched meanwhile";
  // The door looks for keys while it draws, before its first wait.
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_TRUE(console.LeftToFirstUse()) << "a look for a key settles nothing";
  firstUse.use(console, log);
  EXPECT_FALSE(console.LeftToFirstUse());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(heard, std::vector<bool>{drawable});
  EXPECT_EQ(console.OnTerminal(), drawable);

  const ScreenModel screen;
  console.Present(screen);
  console.Beep();
  log.Write("after");
  EXPECT_EQ(asked, 1) << "asked once only";
  EXPECT_EQ(opened, drawable ? 0 : 1);
  if (drawable) {
    EXPECT_GE(terminal.presents, 1);
    EXPECT_EQ(console.Descriptor(), keys[0]);
    EXPECT_EQ(console.ReadKey(), "t");
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "after") == lines.end())
        << "the sysop reads it on the terminal";
  } else {
    EXPECT_EQ(terminal.presents, 0);
    EXPECT_GE(elsewhere.presents, 1);
    EXPECT_GE(elsewhere.beeps, 1);
    EXPECT_EQ(console.Descriptor(), 41);
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_EQ(lines.back(), "after");
  }
  ::close(keys[0]);
  ::close(keys[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, ChosenAtFirstUse,
    ::testing::Combine(
        ::testing::Values(
            FirstUseCase{"Screen", [](ChosenConsole& c, ChosenLog&) { c.Present(ScreenModel()); }},
            FirstUseCase{"Beep", [](ChosenConsole& c, ChosenLog&) { c.Beep(); }},
            FirstUseCase{"Activity", [](ChosenConsole& c, ChosenLog&) { c.Serve(); }},
            FirstUseCase{"LogLine", [](ChosenConsole&, ChosenLog& l) { l.Write("first"); }},
            FirstUseCase{"ProgramRun", [](ChosenConsole& c, ChosenLog&) { c.Suspend(); }}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FirstUseCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Drawable" : "NotDrawable");
    });

// Without a terminal the other console, the socket's, is opened at the
// first use too, not at start.
TEST(ChosenAtFirstUseWithoutTerminal, OpensTheOtherConsoleAtTheFirstUse) {
  Recorded elsewhere;
  int opened = 0;
  ChosenConsole console(
      nullptr, [] { return false; },
      [&] {
        ++opened;
        auto other = std::make_unique<RecordingConsole>(elsewhere, "", 41);
        RecordingConsole* raw = other.get();
        return ConsoleElsewhere{std::move(other), raw, raw};
      });
  EXPECT_EQ(console.Descriptor(), -1);
  EXPECT_EQ(opened, 0);
  console.Present(ScreenModel());
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(console.OnTerminal());
  EXPECT_EQ(console.Descriptor(), 41);
  console.Beep();
  EXPECT_EQ(elsewhere.beeps, 1);
  console.Shutdown();
  EXPECT_EQ(elsewhere.shutdowns, 1);
  EXPECT_EQ(opened, 1);
}

INSTANTIATE_TEST_SUITE_P(Choices, ChosenConsoleTest,
                         ::testing::Values(ChoiceCase{"TheLineIsTheTerminal", true},
                                           ChoiceCase{"AnotherLineOrLocal", false}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace taviron::platform::linux_host
