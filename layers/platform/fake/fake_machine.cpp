// In-memory stand-ins for the platform facilities.
#include "layers/platform/fake/fake_machine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

#include "layers/platform/ascii_case.h"

namespace taviron::fake {
namespace {

using platform::UpperAscii;

// The part of a key before its last component, keeping the root separator.
std::string ParentKey(const std::string& key) {
  auto pos = key.rfind('\\');
  if (pos == std::string::npos) return "";
  // For example "C:\\A\\B" gives "C:\\A", "C:\\A" gives "C:" and then "C:\\", "\\A" gives "\\",
  // and the relative "A" gives "". The separator is put back so that the result compares equal to
  // what Key() makes of a root.
  std::string parent = key.substr(0, pos);
  if (parent.empty() || (parent.size() == 2 && parent[1] == ':')) parent += '\\';
  return parent;
}

// Works on the path as written, with either separator, because a key has lost the letter case that
// Entry keeps as the file's spelling.
std::string LastComponent(std::string_view path) {
  auto pos = path.find_last_of("\\/");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

// Key() gives a drive's root as "X:\\", never as "X:".
bool IsRootKey(const std::string& key) {
  // The empty key is the working directory, the parent of a relative path with one component.
  return key.empty() || key == "\\" || (key.size() == 3 && key[1] == ':' && key[2] == '\\');
}

// Holds its own copy of the text, so a file replaced while it is being read does not change the
// lines still to come.
class StringTextReader : public platform::TextReader {
 public:
  explicit StringTextReader(std::string bytes) : bytes_(std::move(bytes)) {}
  std::optional<std::string> ReadLine() override {
    // Text that ends in "\n" gives no extra empty line: after "a\n" the position is 2, the size,
    // and reading ends.
    if (position_ >= bytes_.size()) return std::nullopt;
    auto end = bytes_.find('\n', position_);
    std::string line;
    if (end == std::string::npos) {
      line = bytes_.substr(position_);
      position_ = bytes_.size();
    } else {
      line = bytes_.substr(position_, end - position_);
      position_ = end + 1;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// Works directly on the bytes of the file's entry, so a write shows at once in Get and in other
// files opened on the same entry. The entry must therefore outlive this object.
class StringByteFile : public platform::ByteFile {
 public:
  StringByteFile(std::string& bytes, bool writable) : bytes_(bytes), writable_(writable) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    if (position_ >= bytes_.size()) return 0;
    std::size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    if (!writable_) return false;
    // A write past the end fills the gap with zeros: two bytes written at offset 10 of a 4-byte
    // file make it 12 long, bytes 4 to 9 being zero.
    if (bytes_.size() < position_ + count) bytes_.resize(position_ + count, '\0');
    std::memcpy(bytes_.data() + position_, bytes, count);
    position_ += count;
    return true;
  }
  bool Seek(std::uint64_t offset) override {
    // Any offset is accepted, even past the end, where Read gives 0 bytes; only a Write there
    // makes the file longer.
    position_ = static_cast<std::size_t>(offset);
    return true;
  }
  bool AtEnd() override { return position_ >= bytes_.size(); }
  std::optional<std::uint64_t> Length() override { return bytes_.size(); }
  // The contents themselves tell the fake's files apart: any change a test
  // makes shows.
  std::optional<platform::FileStamp> Stamp() override {
    return platform::FileStamp{0, 0, bytes_.size(),
                               static_cast<std::int64_t>(std::hash<std::string>{}(bytes_)), 0};
  }

 private:
  std::string& bytes_;
  bool writable_;
  std::size_t position_ = 0;
};

}  // namespace

std::vector<InputStep> TypedByCaller(std::string_view bytes) {
  std::vector<InputStep> steps;
  // One step per byte, and a wait releases one step, so "ab" reaches the door over two waits
  // rather than as a burst.
  for (char c : bytes) steps.push_back(InputStep{.line = std::string(1, c)});
  return steps;
}

std::vector<InputStep> TypedLocally(const std::vector<std::string>& keys) {
  std::vector<InputStep> steps;
  for (const auto& key : keys) steps.push_back(InputStep{.keys = {key}});
  return steps;
}

// ---- files ------------------------------------------------------------------

std::string FakeFileSystem::Key(std::string_view dosPath) {
  // Brings every spelling of a path to one map key: "c:foo/../bar\\x.txt" becomes
  // "C:\\BAR\\X.TXT". A key put through again comes out unchanged, so methods that take a path can
  // be given a key.
  std::string prefix;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    prefix = UpperAscii(rest.substr(0, 2));
    rest.remove_prefix(2);
    prefix += '\\';  // a drive path is taken from the drive's root
  } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    prefix = "\\";
  }
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    // Doubled or trailing separators leave an empty part, which is dropped like ".".
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // ".." with nothing left to remove is ignored, so a path cannot climb above its start.
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(UpperAscii(part));
    }
    part.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  // The last component has no separator after it to trigger this.
  flush();
  std::string key = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) key += '\\';
    key += parts[i];
  }
  return key;
}

void FakeFileSystem::Put(const std::string& dosPath, std::string bytes) {
  // Replaces any file of the same key and makes it readable again. No parent directory is needed
  // first: IsDirectory infers it from the files inside.
  files_[Key(dosPath)] = Entry{LastComponent(dosPath), std::move(bytes), false};
}

void FakeFileSystem::MakeDirectory(const std::string& dosPath) {
  directories_[Key(dosPath)] = true;
}

std::optional<std::string> FakeFileSystem::Get(const std::string& dosPath) const {
  auto it = files_.find(Key(dosPath));
  if (it == files_.end()) return std::nullopt;
  return it->second.bytes;
}

bool FakeFileSystem::Exists(const std::string& dosPath) const {
  return files_.count(Key(dosPath)) != 0;
}

void FakeFileSystem::MakeUnreadable(const std::string& dosPath) {
  auto it = files_.find(Key(dosPath));
  if (it != files_.end()) it->second.unreadable = true;
}

// The common gate for opening and measuring files: a failure leaves its reason in lastFailure_, a
// success leaves the earlier text there.
FakeFileSystem::Entry* FakeFileSystem::Readable(std::string_view dosPath) {
  auto it = files_.find(Key(dosPath));
  if (it == files_.end() || it->second.unreadable) {
    lastFailure_ = std::string(dosPath) +
                   (it == files_.end() ? ": No such file or directory" : ": Permission denied");
    return nullptr;
  }
  return &it->second;
}

std::unique_ptr<platform::TextReader> FakeFileSystem::OpenText(std::string_view dosPath) {
  Entry* entry = Readable(dosPath);
  if (entry == nullptr) return nullptr;
  return std::make_unique<StringTextReader>(entry->bytes);
}

std::unique_ptr<platform::ByteFile> FakeFileSystem::OpenBytes(std::string_view dosPath,
                                                              bool writable) {
  Entry* entry = Readable(dosPath);
  if (entry == nullptr) return nullptr;
  return std::make_unique<StringByteFile>(entry->bytes, writable);
}

std::optional<std::uint64_t> FakeFileSystem::FileLength(std::string_view dosPath) {
  const Entry* entry = Readable(dosPath);
  if (entry == nullptr) return std::nullopt;
  return entry->bytes.size();
}

bool FakeFileSystem::WriteTextFile(std::string_view dosPath, std::string_view content) {
  std::string key = Key(dosPath);
  auto it = files_.find(key);
  // Unlike Put, this needs an existing parent directory, and all three refusals give the same
  // message.
  if (!IsDirectory(ParentKey(key)) || IsDirectory(key) ||
      (it != files_.end() && it->second.unreadable)) {
    lastFailure_ = std::string(dosPath) + ": Permission denied";
    return false;
  }
  files_[key] = Entry{LastComponent(dosPath), std::string(content), false};
  return true;
}

bool FakeFileSystem::Remove(std::string_view dosPath) {
  return files_.erase(Key(dosPath)) != 0;
}

bool FakeFileSystem::Exists(std::string_view dosPath) {
  return files_.count(Key(dosPath)) != 0 || IsDirectory(dosPath);
}

bool FakeFileSystem::IsDirectory(std::string_view dosPath) {
  std::string key = Key(dosPath);
  if (IsRootKey(key) || directories_.count(key)) return true;
  // The trailing separator keeps "C:\\AB\\X" from making "C:\\A" a directory.
  std::string inside = key + "\\";
  auto startsInside = [&](const std::string& other) { return other.rfind(inside, 0) == 0; };
  for (const auto& [other, entry] : files_)
    if (startsInside(other)) return true;
  for (const auto& [other, made] : directories_)
    if (startsInside(other)) return true;
  return false;
}

std::string FakeFileSystem::MatchFirst(std::string_view pattern) {
  // Cleared before anything can fail, so that MatchNext after a failed search does not go on with
  // the names of an earlier one.
  matches_.clear();
  nextMatch_ = 0;
  std::string key = Key(pattern);
  std::string directory = ParentKey(key);
  std::string filePattern = LastComponent(pattern);
  if (!IsDirectory(directory)) return "";
  for (const auto& [other, entry] : files_) {
    // Comparing whole parents admits only files directly in the directory, not those further down.
    if (ParentKey(other) != directory || entry.unreadable) continue;
    if (platform::Matches83(filePattern, entry.spelling)) matches_.push_back(entry.spelling);
  }
  // Compared in capitals, "ab" comes before "a_", since 'B' is below '_' while 'b' is above it.
  std::sort(matches_.begin(), matches_.end(), [](const std::string& a, const std::string& b) {
    return UpperAscii(a) < UpperAscii(b);
  });
  return MatchNext();
}

std::string FakeFileSystem::MatchNext() {
  if (nextMatch_ >= matches_.size()) return "";
  return matches_[nextMatch_++];
}

// ---- line, keyboard, clock, shell ---------------------------------------------

bool FakeSerialLine::Open(std::string_view openRequest) {
  openRequests.emplace_back(openRequest);
  return !failOpen && platform::ParseOpenRequest(openRequest).has_value();
}

void FakeSerialLine::Send(std::string_view bytes) {
  sent.append(bytes);
}

void FakeSerialLine::Drain() {
  // Records how much had been sent by then; DrainGroups cuts the output at these marks.
  drains.push_back(sent.size());
}

std::optional<std::uint8_t> FakeSerialLine::Take() {
  if (incoming.empty()) return std::nullopt;
  std::uint8_t byte = incoming.front();
  incoming.pop_front();
  return byte;
}

// There is one group more than there were drains, empty ones included: "abcd" drained twice after
// two bytes gives "ab", "" and "cd".
std::vector<std::string> FakeSerialLine::DrainGroups() const {
  std::vector<std::string> groups;
  std::size_t start = 0;
  for (std::size_t mark : drains) {
    groups.push_back(sent.substr(start, mark - start));
    start = mark;
  }
  groups.push_back(sent.substr(start));
  return groups;
}

std::string FakeKeyboard::ReadKey() {
  if (keys.empty()) return "";
  std::string key = keys.front();
  keys.pop_front();
  return key;
}

std::string FakeClock::TimeOfDay() {
  // The second modulo brings a negative time into the day: -1 becomes 86399, shown as 23:59:59.
  long s = ((secondsOfDay % 86400) + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

void FakeClock::Script(const std::vector<InputStep>& steps) {
  script.insert(script.end(), steps.begin(), steps.end());
}

bool FakeClock::ReleaseStep() {
  if (script.empty()) return false;
  InputStep step = std::move(script.front());
  script.pop_front();
  secondsOfDay += step.advanceSeconds;
  for (char c : step.line) line_.incoming.push_back(static_cast<std::uint8_t>(c));
  for (auto& key : step.keys) keyboard_.keys.push_back(std::move(key));
  return true;
}

void FakeClock::Sleep(double seconds) {
  sleeps.push_back(seconds);
  if (onWait) onWait();
  // Only a step marked for a sleep is released here; others stay for WaitForInput.
  if (!script.empty() && script.front().atSleep) ReleaseStep();
  // A waiting key, even one queued before the call, ends the sleep without moving the clock, and
  // stays queued.
  if (keyboard_.KeyWaiting()) return;
  // Fractions are dropped: 1.9 seconds advance the clock by 1, 0.5 not at all.
  secondsOfDay += static_cast<long>(seconds);
}

void FakeClock::WaitForInput(int timeoutMs) {
  waitTimeouts.push_back(timeoutMs);
  // Runs before the script is looked at, so the hook can still add the step this wait takes.
  if (onWait) onWait();
  if (!script.empty() && script.front().atSleep)
    throw ScriptExhausted("the door waited for input where the script expected a sleep");
  // Each wait uses up one step, whatever input is already queued, and the timeout is only
  // recorded. Throwing at the end of the script stops a door that would otherwise wait forever.
  if (!ReleaseStep()) throw ScriptExhausted();
}

std::string FakeCommandInterpreter::RunShellCommand(std::string_view commandLine) {
  commands.emplace_back(commandLine);
  // Without a program set, every command fails as not found, named by its first word: "BIMODEM /R"
  // gives "BIMODEM: No such file or directory".
  if (!program) {
    return std::string(commandLine.substr(0, commandLine.find(' '))) +
           ": No such file or directory";
  }
  program(commands.back());
  return {};
}

// `files` is passed twice because one object serves both file access and directory search, so
// searches see what was written.
FakeMachine::FakeMachine()
    : platform{files, files, line, screen, keyboard, clock, shell, memory, beeper, log} {}

}  // namespace taviron::fake
