// Writing and reading the sample BBS of one test.
#include "tests/support/e2e/sample_bbs.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/e2e/pty_process.h"

namespace taviron::e2e {

// Has a separate program write the sample BBS, then reads files back from disk. The temporary
// directory is made first and handed to the program, and a non-zero status throws, so no test goes
// on with a failed sample. Nothing is cached: each read opens the file again and shows what has
// changed since.
std::filesystem::path BuildDirectory() {
  const char* dir = std::getenv("TAVIRON_BUILD_DIR");
  if (dir == nullptr || *dir == '\0') throw std::runtime_error("TAVIRON_BUILD_DIR is not set");
  return dir;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SampleBbs::SampleBbs(Mode mode, int node) : temp_("e2e"), root_(temp_.Path()) {
  const int status =
      RunToEnd({(BuildDirectory() / "taviron-sample").string(), root_.string(),
                mode == Mode::Remote ? "--remote" : "--local", "--node", std::to_string(node)});
  if (status != 0) throw std::runtime_error("taviron-sample failed");
}

std::string SampleBbs::Read(const std::filesystem::path& underDriveC) const {
  return FileBytes(DriveC() / underDriveC);
}

std::uint16_t SampleBbs::CallerWord(std::size_t offset) const {
  const std::string record = Read("BBS/EXITINFO.BBS");
  // Both bytes must lie inside the record: of 10 bytes, offset 8 is the last that reads, and 9
  // gives 0, as a missing file does.
  if (offset + 1 >= record.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(record[offset]) |
                                    (static_cast<unsigned char>(record[offset + 1]) << 8));
}

}  // namespace taviron::e2e
