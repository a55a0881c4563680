// A real ZMODEM session between lrzsz's sz and rz on this machine, recorded
// as the chunks each side wrote, in the order they passed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace taviron::tools::test {

struct Chunk {
  bool fromSender;
  std::string bytes;
};

struct RecordedSession {
  std::vector<Chunk> chunks;
  int senderStatus = -1;
  int receiverStatus = -1;
};

// Sends `files` with sz to an rz in `receiveDirectory`; extra arguments for
// rz come after its own.
RecordedSession RecordSession(const std::vector<std::filesystem::path>& files,
                              const std::filesystem::path& receiveDirectory,
                              const std::vector<std::string>& receiverArguments = {});

// A temporary directory that goes away with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // Writes `size` bytes of a repeating pattern into a new file of the directory.
  std::filesystem::path File(const std::string& name, std::size_t size) const;

 private:
  std::filesystem::path path_;
};

}  // namespace taviron::tools::test
