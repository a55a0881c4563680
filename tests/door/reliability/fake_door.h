// The whole door on a fake machine with a small BBS around it, for the
// reliability tests: a remote caller at 2400 bps with as many minutes as the
// drop file can give, two open file areas, permissive limits and a transfer
// log of an earlier run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "layers/platform/fake/fake_machine.h"

namespace taviron::reliability {

inline constexpr char kRecordPath[] = "C:\\BBS\\EXITINFO.BBS";
inline constexpr char kLogPath[] = "C:\\BIMODEM\\BIMODEM.LOG";

struct FakeDoor {
  FakeDoor();

  // One whole session, as the door's program runs it; on `files` instead of
  // the fake machine's own when given.
  void Run(platform::FileSystem* files = nullptr);
  // The 25 rows of the local screen, one line each.
  std::string ScreenText() const;
  bool Shows(std::string_view text) const { return ScreenText().find(text) != std::string::npos; }
  std::string Record() const;

  fake::FakeMachine m;
};

// The files of another file system, except that one file can be opened for
// reading only, as a read-only file can.
class ReadOnlyFile : public platform::FileSystem {
 public:
  ReadOnlyFile(platform::FileSystem& files, std::string dosPath)
      : files_(files), key_(fake::FakeFileSystem::Key(dosPath)) {}

  std::unique_ptr<platform::TextReader> OpenText(std::string_view dosPath) override {
    return files_.OpenText(dosPath);
  }
  std::unique_ptr<platform::ByteFile> OpenBytes(std::string_view dosPath, bool writable) override {
    if (writable && Protected(dosPath)) return nullptr;
    return files_.OpenBytes(dosPath, writable);
  }
  std::optional<std::uint64_t> FileLength(std::string_view dosPath) override {
    return files_.FileLength(dosPath);
  }
  bool WriteTextFile(std::string_view dosPath, std::string_view content) override {
    return !Protected(dosPath) && files_.WriteTextFile(dosPath, content);
  }
  bool Remove(std::string_view dosPath) override {
    return !Protected(dosPath) && files_.Remove(dosPath);
  }
  bool IsDirectory(std::string_view dosPath) override { return files_.IsDirectory(dosPath); }
  bool Exists(std::string_view dosPath) override { return files_.Exists(dosPath); }
  void CloseAll() override { files_.CloseAll(); }

 private:
  bool Protected(std::string_view dosPath) const {
    return fake::FakeFileSystem::Key(dosPath) == key_;
  }
  platform::FileSystem& files_;
  std::string key_;
};

// The caller record is unharmed: `after` has the length of `before` and
// the same bytes everywhere but the four counters at offsets 377 to 384.
::testing::AssertionResult OnlyCountersDiffer(const std::string& before, const std::string& after);

}  // namespace taviron::reliability
