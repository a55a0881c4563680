// Files of the BBS, reached through DOS-style paths (C:\BBS\EXITINFO.BBS).
// Every operation reports failure to its caller; deciding what a failure
// means for the session is the session code's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace taviron::platform {

// A text file read line by line. A line ends at CR LF or a bare LF; the
// ending is not part of the line. A last line without an ending still counts.
class TextReader {
 public:
  virtual ~TextReader() = default;
  // The next line, or nothing at the end of the file or on a read error.
  virtual std::optional<std::string> ReadLine() = 0;
  // Passes over the next line without handing it out; false where ReadLine
  // would give nothing.
  virtual bool SkipLine() { return ReadLine().has_value(); }
  // Passes over up to `most` lines; how many there were.
  virtual std::uint64_t SkipLines(std::uint64_t most) {
    std::uint64_t skipped = 0;
    while (skipped < most && SkipLine()) ++skipped;
    return skipped;
  }
  // Points `line` at the next line without copying it where the reader can
  // avoid that; the view stays valid until the next call on this reader.
  // False where ReadLine would give nothing.
  virtual bool ReadLineView(std::string_view& line) {
    auto next = ReadLine();
    if (!next) return false;
    lastLine_ = std::move(*next);
    line = lastLine_;
    return true;
  }
  // Points lines[0] to lines[n - 1] at the next n lines, n at most `most`
  // (at least 1), as ReadLineView does for one; the views stay valid until
  // the next call on this reader. 0 at the end of the file or on an error.
  virtual std::size_t ReadLineViews(std::string_view* lines, std::size_t most) {
    return most > 0 && ReadLineView(lines[0]) ? 1 : 0;
  }

 private:
  std::string lastLine_;
};

// What tells a file's contents apart without reading them: a file whose
// stamp is the same as at an earlier opening holds the same bytes.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds, or whatever the platform counts
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

// A file opened as raw bytes, for reading or for reading and writing.
class ByteFile {
 public:
  virtual ~ByteFile() = default;
  // Reads up to `count` bytes into `buffer`; returns how many were read
  // (fewer at the end of the file).
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
  // Writes all bytes at the current position; false on failure.
  virtual bool Write(const std::uint8_t* bytes, std::size_t count) = 0;
  virtual bool Seek(std::uint64_t offset) = 0;
  virtual bool AtEnd() = 0;
  virtual std::optional<std::uint64_t> Length() = 0;
  // The file's stamp; nothing when the platform cannot vouch that a later
  // change would show in it (the file changed too recently).
  virtual std::optional<FileStamp> Stamp() { return std::nullopt; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Null when the file cannot be opened.
  virtual std::unique_ptr<TextReader> OpenText(std::string_view dosPath) = 0;
  // Opens an existing file; `writable` opens for reading and writing
  // without truncating. Null when it cannot be opened.
  virtual std::unique_ptr<ByteFile> OpenBytes(std::string_view dosPath, bool writable) = 0;
  // Length in bytes of a plain file, nothing when it is missing or unreadable.
  virtual std::optional<std::uint64_t> FileLength(std::string_view dosPath) = 0;
  // Creates (or replaces) a file holding exactly `content`.
  virtual bool WriteTextFile(std::string_view dosPath, std::string_view content) = 0;
  // Deletes a file; false when there was none or it could not be removed.
  virtual bool Remove(std::string_view dosPath) = 0;
  virtual bool IsDirectory(std::string_view dosPath) = 0;
  // True when the path names anything at all: a file (readable or not), a
  // directory, a link.
  virtual bool Exists(std::string_view dosPath) = 0;
  // Closes every file the door still holds open (at the end of the process).
  virtual void CloseAll() = 0;

  // What the last operation that failed tried and why, as the host names it
  // ("/srv/bbs/node3/EXITINFO.BBS: No such file or directory"), for the
  // sysop's log; empty when nothing has failed.
  virtual std::string LastFailure() const { return {}; }
  // The host file a DOS path stands for.
  virtual std::string HostPath(std::string_view dosPath) const { return std::string(dosPath); }
};

}  // namespace taviron::platform
