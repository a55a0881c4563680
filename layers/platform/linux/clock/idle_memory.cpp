// Freed heap and stack pages back to the system (idle_memory.h).
#include "layers/platform/linux/clock/idle_memory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace taviron::platform::linux_host {

namespace {

// Kept out of line so that its frame, below the caller's, is where the
// stack in use ends.
[[gnu::noinline]] void GiveBackStackBelow(std::uintptr_t inUse) {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
  void* low = nullptr;
  std::size_t size = 0;
  const bool known = ::pthread_attr_getstack(&attributes, &low, &size) == 0;
  ::pthread_attr_destroy(&attributes);
  if (!known) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // A page of room below this frame for the calls still to come here.
  const std::uintptr_t end = (inUse & ~(page - 1)) - 2 * page;
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(low) + page - 1) & ~(page - 1);
  if (end <= start) return;
  // The part of the range never mapped makes this report ENOMEM; the
  // mapped part is given back all the same.
  ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace

void GiveBackFreedMemory() {
  ::malloc_trim(0);
  char here = 0;
  GiveBackStackBelow(reinterpret_cast<std::uintptr_t>(&here));
}

}  // namespace taviron::platform::linux_host
