// The node a call takes: the first of the node directories whose lock file
// no other process holds. The lock is an flock() on a file in the node
// directory, so adapters sharing directories never take the same node.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace taviron::process {

inline constexpr char kLockFileName[] = "taviron-telnetd.lock";

// Held for the whole call; released when destroyed (or when the process ends).
class NodeLock {
 public:
  NodeLock(int fd, int position, std::string directory)
      : fd_(fd), position_(position), directory_(std::move(directory)) {}
  ~NodeLock();
  NodeLock(NodeLock&& other) noexcept;
  NodeLock& operator=(NodeLock&&) = delete;
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

  // The node's position in the list, from 1.
  int Position() const { return position_; }
  const std::string& Directory() const { return directory_; }

 private:
  int fd_;
  int position_;
  std::string directory_;
};

// The first free node, locked; nothing when every node is held.
std::optional<NodeLock> TakeFreeNode(const std::vector<std::string>& nodes);

}  // namespace taviron::process
