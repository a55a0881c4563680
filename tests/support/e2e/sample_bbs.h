// A fresh sample BBS for one test, written by the project's own
// taviron-sample tool into a temporary directory that goes away afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace taviron::e2e {

// The directory with the built programs, as the test's build tells it.
std::filesystem::path BuildDirectory();

class SampleBbs {
 public:
  enum class Mode { Local, Remote };

  // Node `node`'s sample (taviron-sample --node).
  explicit SampleBbs(Mode mode, int node = 1);

  const std::filesystem::path& Root() const { return root_; }
  // Where the door is started, holding TAVIRON.CFG and drive_c.
  std::filesystem::path Door() const { return root_ / "door"; }
  // What drive C: stands for.
  std::filesystem::path DriveC() const { return root_ / "c"; }

  // The bytes of a file under drive C:, empty when it is missing.
  std::string Read(const std::filesystem::path& underDriveC) const;
  // The 16-bit value stored low byte first at `offset` of EXITINFO.BBS.
  std::uint16_t CallerWord(std::size_t offset) const;

 private:
  fixtures::TempDir temp_;  // removed with the BBS when the test is done
  std::filesystem::path root_;
};

// The bytes of any file, empty when it is missing.
std::string FileBytes(const std::filesystem::path& path);

}  // namespace taviron::e2e
