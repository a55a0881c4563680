// A fresh directory of its own for one test, under the system's temporary
// directory, removed with everything in it when the test is done.
#pragma once

#include <filesystem>
#include <string_view>

namespace taviron::fixtures {

class TempDir {
 public:
  // Makes <temporary directory>/taviron-<tag>-XXXXXX; throws when it cannot.
  explicit TempDir(std::string_view tag);
  // Removes the directory; links inside it are removed as links, what they
  // point at stays.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace taviron::fixtures
