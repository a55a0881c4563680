// Turns the DOS paths held in the BBS's files into host paths.
#pragma once

#include <string>
#include <string_view>

namespace taviron::platform {

// "\" and "/" both separate components and "." and ".." keep their meaning.
// Each component is matched against the directory's entries ignoring letter
// case (an exact match first); a component that matches nothing keeps the
// spelling given. "X:" stands for the host directory named by the entry
// `drive_x` in the working directory, or for "/" without one. A path without
// a drive is absolute when it starts with a separator, otherwise relative to
// the working directory.
class DosPathResolver {
 public:
  explicit DosPathResolver(std::string workingDirectory);
  std::string Resolve(std::string_view dosPath) const;
  const std::string& WorkingDirectory() const { return workingDirectory_; }

 private:
  std::string workingDirectory_;
};

}  // namespace taviron::platform
