// Turns the DOS paths of the BBS's files into host paths. Names on the host
// may be spelled in any case; each component is looked up in its directory
// so that "C:\BBS\EXITINFO.BBS" finds "exitinfo.bbs".
#include "layers/platform/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layers/platform/ascii_case.h"
#include "layers/platform/linux/files/directory_listings.h"

namespace taviron::platform {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string Joined(const std::string& root, const std::vector<std::string>& components) {
  std::string path = root;
  for (const std::string& component : components) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
  }
  return path.empty() ? "/" : path;
}

// The spelling on disk of `component` inside `directory`: the exact name when
// it exists, else the first (in byte order) of the names equal to it ignoring
// case, else the component as given.
std::string SpellingOnDisk(DirectoryListings& listings, const std::string& directory,
                           const std::string& component) {
  const std::string prefix = directory + (directory.back() == '/' ? "" : "/");
  if (EntryExists(prefix + component)) return component;
  // Of the spellings that differ only in letter case, the one in capitals
  // comes first in byte order, so when it exists it is the answer without a
  // listing of the directory (DOS-era names are mostly in capitals).
  const std::string upper = UpperAscii(component);
  if (upper != component && EntryExists(prefix + upper)) return upper;
  std::string first = listings.FirstSpelling(directory, component);
  return first.empty() ? component : first;
}

std::vector<std::string> HostComponents(std::string_view hostPath) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= hostPath.size()) {
    std::size_t end = hostPath.find('/', start);
    if (end == std::string_view::npos) end = hostPath.size();
    if (end > start) components.emplace_back(hostPath.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

}  // namespace

DosPathResolver::DosPathResolver(std::string workingDirectory)
    : listings_(std::make_shared<DirectoryListings>()) {
  std::error_code error;
  std::filesystem::path path = workingDirectory.empty() ? std::filesystem::current_path(error)
                                                        : std::filesystem::path(workingDirectory);
  if (path.is_relative()) path = std::filesystem::absolute(path, error);
  workingDirectory_ = Joined("/", HostComponents(path.lexically_normal().string()));
}

std::string DosPathResolver::Resolve(std::string_view dosPath) const {
  bool plain = true;
  return Build(dosPath, true, plain);
}

std::optional<std::string> DosPathResolver::AsSpelled(std::string_view dosPath) const {
  bool plain = true;
  std::string path = Build(dosPath, false, plain);
  if (!plain) return std::nullopt;
  return path;
}

std::string DosPathResolver::Build(std::string_view dosPath, bool probe, bool& plain) const {
  // The result is `root` followed by `components`; ".." never climbs above
  // the root, as on DOS where "C:\.." is "C:\".
  std::string root = "/";
  std::vector<std::string> components;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
    const std::string entry = workingDirectory_ + "/drive_" + FoldedAscii(rest[0]);
    if (!probe || EntryExists(entry)) root = entry;
    rest.remove_prefix(2);
  } else if (rest.empty() || !IsSeparator(rest.front())) {
    // Relative paths may climb out of the working directory, like a relative
    // host path would.
    components = HostComponents(workingDirectory_);
  }

  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string component(rest.substr(start, end - start));
    start = end + 1;
    if (component.empty()) continue;
    if (component == "." || component == "..") plain = false;
    if (component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(probe ? SpellingOnDisk(*listings_, Joined(root, components), component)
                               : component);
  }
  return Joined(root, components);
}

}  // namespace taviron::platform
