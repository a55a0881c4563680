// The BBS's files on the host: buffered text lines, raw bytes and whole-file
// writes, all reached through DOS paths. Every descriptor is opened close-on-
// exec so that programs run by the door do not inherit it.
#include "layers/platform/linux/files/linux_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <set>
#include <string_view>

#include "layers/platform/buffered_text_reader.h"
#include "layers/platform/linux/files/write_all.h"

namespace taviron::platform::linux_host {

class HostFile;

class OpenFiles {
 public:
  void Add(HostFile* file) { files_.insert(file); }
  void Forget(HostFile* file) { files_.erase(file); }
  void CloseEvery();

 private:
  std::set<HostFile*> files_;
};

namespace {

// Opens a plain file; -1 for anything else (a directory, a device, a pipe).
// O_NONBLOCK keeps a FIFO from blocking the open; it is cleared afterwards.
int OpenPlainFile(const std::string& hostPath, int flags) {
  const int fd = ::open(hostPath.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = reason;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  return linux_host::WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes), count));
}

}  // namespace

// A descriptor known to the OpenFiles of its file system.
class HostFile {
 public:
  HostFile(int fd, std::shared_ptr<OpenFiles> open) : fd_(fd), open_(std::move(open)) {
    open_->Add(this);
  }
  virtual ~HostFile() {
    Close();
    open_->Forget(this);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 protected:
  int fd_;

 private:
  std::shared_ptr<OpenFiles> open_;
};

void OpenFiles::CloseEvery() {
  for (HostFile* file : files_) file->Close();
}

namespace {

// A host file's lines, read into the buffer a block of read() at a time.
// read() rather than a mapping of the file: a mapped file that someone
// shortens makes the reader's next access a SIGBUS, and over a log in the
// page cache the copy costs no more than setting up the mapping does.
class HostTextReader : public BufferedTextReader, private HostFile {
 public:
  HostTextReader(int fd, std::shared_ptr<OpenFiles> open) : HostFile(fd, std::move(open)) {}

 protected:
  long ReadMore(char* into, std::size_t room) override {
    if (fd_ < 0) return 0;  // closed by CloseAll: nothing more
    for (;;) {
      const ssize_t count = ::read(fd_, into, room);
      if (count < 0 && errno == EINTR) continue;
      return count < 0 ? -1 : static_cast<long>(count);
    }
  }
};

class HostByteFile : public ByteFile, private HostFile {
 public:
  static constexpr std::int64_t kSettledSeconds = 3;

  HostByteFile(int fd, std::shared_ptr<OpenFiles> open, bool writable)
      : HostFile(fd, std::move(open)), writable_(writable) {}

  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    std::size_t done = 0;
    while (fd_ >= 0 && done < count) {
      const ssize_t got = ::read(fd_, buffer + done, count - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    return writable_ && fd_ >= 0 && WriteAll(fd_, bytes, count);
  }

  bool Seek(std::uint64_t offset) override {
    if (fd_ < 0 || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return false;
    }
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
  }

  bool AtEnd() override {
    const auto length = Length();
    const off_t position = fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR);
    return !length || position < 0 || static_cast<std::uint64_t>(position) >= *length;
  }

  std::optional<std::uint64_t> Length() override {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
  }

  // A file system keeps its times in steps (of up to two seconds on some), so
  // a change made in the same step as the last one may leave the times as
  // they were: the stamp is given only when both times lie more than
  // kSettledSeconds in the past, and any change after now then shows as a
  // new change time.
  std::optional<FileStamp> Stamp() override {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto nanoseconds = [](const timespec& t) {
      return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    const std::int64_t settled = nanoseconds(now) - kSettledSeconds * 1'000'000'000LL;
    const std::int64_t modified = nanoseconds(info.st_mtim);
    const std::int64_t changed = nanoseconds(info.st_ctim);
    if (modified >= settled || changed >= settled) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size), modified, changed};
  }

 private:
  bool writable_;
};

}  // namespace

LinuxFileSystem::LinuxFileSystem(const DosPathResolver& resolver)
    : resolver_(resolver), open_(std::make_shared<OpenFiles>()) {}

LinuxFileSystem::~LinuxFileSystem() = default;

template <typename Result>
Result LinuxFileSystem::Failed(const std::string& hostPath, Result result) {
  // EINVAL is what OpenPlainFile sets for a device, a pipe or a socket.
  lastFailure_ = hostPath + ": " + (errno == EINVAL ? "not a plain file" : std::strerror(errno));
  return result;
}

std::string LinuxFileSystem::HostPath(std::string_view dosPath) const {
  return resolver_.Resolve(dosPath);
}

// The path as spelled is tried first: where the file opens there, the
// resolver would name the same path, and looking each component up before
// opening costs a system call per component.
int LinuxFileSystem::OpenFile(std::string_view dosPath, int flags, std::string& host) const {
  std::optional<std::string> spelled = resolver_.AsSpelled(dosPath);
  if (spelled) {
    const int fd = OpenPlainFile(*spelled, flags);
    if (fd >= 0) {
      host = std::move(*spelled);
      return fd;
    }
  }
  const int failure = errno;
  host = resolver_.Resolve(dosPath);
  if (spelled && host == *spelled) {
    // The same path again: the same failure.
    errno = failure;
    return -1;
  }
  return OpenPlainFile(host, flags);
}

std::unique_ptr<TextReader> LinuxFileSystem::OpenText(std::string_view dosPath) {
  std::string host;
  const int fd = OpenFile(dosPath, O_RDONLY, host);
  if (fd < 0) return Failed(host, nullptr);
  return std::make_unique<HostTextReader>(fd, open_);
}

std::unique_ptr<ByteFile> LinuxFileSystem::OpenBytes(std::string_view dosPath, bool writable) {
  // Read and write without O_TRUNC or O_CREAT: the caller record is patched
  // in place and must already exist.
  std::string host;
  const int fd = OpenFile(dosPath, writable ? O_RDWR : O_RDONLY, host);
  if (fd < 0) return Failed(host, nullptr);
  return std::make_unique<HostByteFile>(fd, open_, writable);
}

std::optional<std::uint64_t> LinuxFileSystem::FileLength(std::string_view dosPath) {
  std::string host;
  const int fd = OpenFile(dosPath, O_RDONLY, host);
  if (fd < 0) return Failed(host, std::nullopt);
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (!known) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool LinuxFileSystem::WriteTextFile(std::string_view dosPath, std::string_view content) {
  const std::string host = resolver_.Resolve(dosPath);
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return Failed(host, false);
  const bool written =
      WriteAll(fd, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  if (!written) Failed(host, false);
  // A failed close can report a write that did not reach the disk.
  if (::close(fd) != 0) return Failed(host, false);
  return written;
}

bool LinuxFileSystem::Remove(std::string_view dosPath) {
  const std::string host = resolver_.Resolve(dosPath);
  if (::unlink(host.c_str()) != 0) return Failed(host, false);
  return true;
}

bool LinuxFileSystem::IsDirectory(std::string_view dosPath) {
  struct stat info {};
  return ::stat(resolver_.Resolve(dosPath).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LinuxFileSystem::Exists(std::string_view dosPath) {
  struct stat info {};
  return ::lstat(resolver_.Resolve(dosPath).c_str(), &info) == 0;
}

void LinuxFileSystem::CloseAll() {
  open_->CloseEvery();
}

}  // namespace taviron::platform::linux_host
