// In-memory stand-ins for every platform facility, for tests. Input arrives by
// script: each time the door waits (WaitForInput or Sleep) the next step is
// released, so tests say exactly what the caller and the sysop typed between
// two waits. Output is recorded: the bytes sent to the line, with a mark at
// every drain, the screen model's cells, the beeps, sleeps and commands run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "layers/platform/platform.h"

namespace taviron::fake {

// Thrown when the door waits for input and the script has nothing left, so a
// test that forgot a key fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  explicit ScriptExhausted(
      const std::string& what = "the door waited for input after the script ended")
      : std::runtime_error(what) {}
};

// What arrives while the door waits once. A plain step is released by the
// next WaitForInput; a step marked `atSleep` by the next Sleep instead (a
// sleep finding any other step just lets its time pass).
struct InputStep {
  std::string line;               // bytes arriving from the caller
  std::vector<std::string> keys;  // local keys (one or two bytes each)
  int advanceSeconds = 0;         // the clock moves on this far first
  bool atSleep = false;
};

// One step per byte, as a caller types: the line editor takes one key per
// pass and throws away whatever else arrived meanwhile.
std::vector<InputStep> TypedByCaller(std::string_view bytes);
// One step per local key.
std::vector<InputStep> TypedLocally(const std::vector<std::string>& keys);
// The local extended keys.
inline const std::string kAltH{'\0', 35};
inline const std::string kF1{'\0', 59};

// Files keyed by their DOS path, case-insensitive ("C:\BBS\X.BBS" and
// "c:/bbs/x.bbs" are one file). Directories exist when a file lies in them or
// when made with MakeDirectory.
class FakeFileSystem : public platform::FileSystem, public platform::DirSearch {
 public:
  void Put(const std::string& dosPath, std::string bytes);
  void MakeDirectory(const std::string& dosPath);
  std::optional<std::string> Get(const std::string& dosPath) const;
  bool Exists(const std::string& dosPath) const;
  // Makes opening a file fail although it exists.
  void MakeUnreadable(const std::string& dosPath);

  std::unique_ptr<platform::TextReader> OpenText(std::string_view dosPath) override;
  std::unique_ptr<platform::ByteFile> OpenBytes(std::string_view dosPath, bool writable) override;
  std::optional<std::uint64_t> FileLength(std::string_view dosPath) override;
  bool WriteTextFile(std::string_view dosPath, std::string_view content) override;
  bool Remove(std::string_view dosPath) override;
  bool IsDirectory(std::string_view dosPath) override;
  bool Exists(std::string_view dosPath) override;
  void CloseAll() override { ++closeAllCalls; }
  // The DOS path and a reason in the host's words.
  std::string LastFailure() const override { return lastFailure_; }

  std::string MatchFirst(std::string_view pattern) override;
  std::string MatchNext() override;

  int closeAllCalls = 0;

  // Canonical key of a DOS path: upper case, "\" separators, "." and ".." applied.
  static std::string Key(std::string_view dosPath);

 private:
  struct Entry {
    std::string spelling;  // the file name as given
    std::string bytes;
    bool unreadable = false;
  };
  // The file at `dosPath`; null when there is none or it was made unreadable.
  Entry* Readable(std::string_view dosPath);

  std::map<std::string, Entry> files_;
  std::map<std::string, bool> directories_;
  std::vector<std::string> matches_;
  std::size_t nextMatch_ = 0;
  std::string lastFailure_;
};

class FakeSerialLine : public platform::SerialLine {
 public:
  bool Open(std::string_view openRequest) override;
  void Send(std::string_view bytes) override;
  std::size_t TransmitFree() override { return platform::kTransmitQueueSize; }
  void Drain() override;
  std::size_t Waiting() override { return incoming.size(); }
  std::optional<std::uint8_t> Take() override;
  void Close() override { closed = true; }

  bool failOpen = false;
  std::vector<std::string> openRequests;
  bool closed = false;
  std::string sent;                 // every byte sent, in order
  std::vector<std::size_t> drains;  // sent.size() at each Drain
  std::deque<std::uint8_t> incoming;
  // The bytes sent between the drains, the last group ending at the end of `sent`.
  std::vector<std::string> DrainGroups() const;
};

class FakeKeyboard : public platform::Keyboard {
 public:
  std::string ReadKey() override;
  bool KeyWaiting() override { return !keys.empty(); }
  std::deque<std::string> keys;
};

class FakeClock : public platform::Clock {
 public:
  FakeClock(FakeKeyboard& keyboard, FakeSerialLine& line) : keyboard_(keyboard), line_(line) {}
  std::string TimeOfDay() override;
  void Sleep(double seconds) override;
  void WaitForInput(int timeoutMs) override;

  // Seconds since midnight; the script and sleeps move it on.
  void SetTime(int hours, int minutes, int seconds = 0) {
    secondsOfDay = hours * 3600 + minutes * 60 + seconds;
  }
  // Appends steps to the script.
  void Script(const std::vector<InputStep>& steps);
  void Then(InputStep step) { script.push_back(std::move(step)); }

  long secondsOfDay = 12 * 3600;
  std::deque<InputStep> script;
  std::vector<double> sleeps;
  std::vector<int> waitTimeouts;
  // Called on each wait before the next step is released (tests may look at
  // the screen here).
  std::function<void()> onWait;

 private:
  bool ReleaseStep();
  FakeKeyboard& keyboard_;
  FakeSerialLine& line_;
};

class FakeCommandInterpreter : public platform::CommandInterpreter {
 public:
  // Without a `program` the command names no program.
  std::string RunShellCommand(std::string_view commandLine) override;
  std::vector<std::string> commands;
  // What the "program" does when it runs (for instance, append log lines).
  std::function<void(const std::string&)> program;
};

class FakeMemory : public platform::Memory {
 public:
  std::uint64_t AvailableBytes() override { return bytes; }
  std::uint64_t bytes = 384 * 200;
};

class FakeBeeper : public platform::Beeper {
 public:
  void Beep() override { ++beeps; }
  int beeps = 0;
};

// Records every line written to the system log.
class FakeSystemLog : public platform::SystemLog {
 public:
  void Write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// One whole fake machine.
struct FakeMachine {
  FakeMachine();
  FakeFileSystem files;
  FakeSerialLine line;
  platform::ScreenModel screen;
  FakeKeyboard keyboard;
  FakeClock clock{keyboard, line};
  FakeCommandInterpreter shell;
  FakeMemory memory;
  FakeBeeper beeper;
  FakeSystemLog log;
  platform::Platform platform;
};

}  // namespace taviron::fake
