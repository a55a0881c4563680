// A real ZMODEM session between lrzsz's sz and rz on this machine, recorded
// as the chunks each side wrote, in the order they passed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace taviron::bimodem::test {

struct Chunk {
  bool fromSender;
  std::string bytes;
};

struct RecordedSession {
  std::vector<Chunk> chunks;
  int senderStatus = -1;
  int receiverStatus = -1;
};

// What lies between the two programs besides the relay.
struct SessionLine {
  std::vector<std::string> senderArguments;  // for sz, after its own
  // Each of the receiver's writes reaches the sender twice, as through a host
  // that hands the caller's replies on twice.
  bool repliesTwice = false;
};

// Sends `files` with sz to an rz in `receiveDirectory`; extra arguments for
// rz come after its own.
RecordedSession RecordSession(const std::vector<std::filesystem::path>& files,
                              const std::filesystem::path& receiveDirectory,
                              const std::vector<std::string>& receiverArguments = {},
                              const SessionLine& line = {});

// Writes `size` bytes of a repeating pattern (every byte value) into a new
// file `name` of `directory`.
std::filesystem::path PatternFile(const std::filesystem::path& directory, const std::string& name,
                                  std::size_t size);

}  // namespace taviron::bimodem::test
