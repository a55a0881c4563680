// Turns the DOS paths held in the BBS's files into host paths.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace taviron::platform {

class DirectoryListings;

// "\" and "/" both separate components and "." and ".." keep their meaning.
// Each component is matched against the directory's entries ignoring letter
// case (an exact match first); a component that matches nothing keeps the
// spelling given. "X:" stands for the host directory named by the entry
// `drive_x` in the working directory, or for "/" without one. A path without
// a drive is absolute when it starts with a separator, otherwise relative to
// the working directory.
// Not for use from more than one thread at a time: it keeps listings of the
// directories it had to search, shared by its copies.
class DosPathResolver {
 public:
  explicit DosPathResolver(std::string workingDirectory);
  std::string Resolve(std::string_view dosPath) const;
  // The host path of `dosPath` with each component spelled as given, looked
  // up nowhere; nothing for a path with a "." or ".." component. Where a file
  // opens at that path, every component exists as spelled, and Resolve would
  // give the same path: a file is opened there first and resolved only when
  // that fails.
  std::optional<std::string> AsSpelled(std::string_view dosPath) const;
  const std::string& WorkingDirectory() const { return workingDirectory_; }

 private:
  // Resolve when `probe`, else AsSpelled's path (false in `plain` when a
  // component is "." or "..").
  std::string Build(std::string_view dosPath, bool probe, bool& plain) const;

  std::string workingDirectory_;
  std::shared_ptr<DirectoryListings> listings_;
};

}  // namespace taviron::platform
