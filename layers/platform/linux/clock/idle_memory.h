// Gives the system back the memory that start-up used and freed, so that a
// door waiting for its caller holds only what it still uses.
#pragma once

namespace taviron::platform::linux_host {

// Returns the heap's free pages (malloc_trim) and the pages of the main
// thread's stack below the current frame, which start-up's deepest calls
// (the terminal description's reader keeps a 32 kB buffer on the stack)
// touched once and no call needs again; they come back, zeroed, if they are
// used again.
void GiveBackFreedMemory();

}  // namespace taviron::platform::linux_host
