// One door per directory: the door holds an flock() on its working
// directory itself for as long as it runs, so a second door started there
// (a node started twice, an orphan left by a killed adapter) learns of the
// first before it reads or writes anything. Locking the directory rather
// than a file in it leaves nothing behind in the BBS's directory.
#pragma once

#include <optional>
#include <string>

namespace taviron::platform::linux_host {

class DoorDirectoryLock {
 public:
  // Takes the lock on `directory`; nothing, with the reason in `why`, when
  // another live process holds it or the directory cannot be opened.
  static std::optional<DoorDirectoryLock> Take(const std::string& directory, std::string& why);
  ~DoorDirectoryLock();
  DoorDirectoryLock(DoorDirectoryLock&& other) noexcept;
  DoorDirectoryLock& operator=(DoorDirectoryLock&&) = delete;
  DoorDirectoryLock(const DoorDirectoryLock&) = delete;
  DoorDirectoryLock& operator=(const DoorDirectoryLock&) = delete;

 private:
  explicit DoorDirectoryLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace taviron::platform::linux_host
