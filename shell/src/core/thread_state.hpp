// State shared by the report and thread code: which spawned thread this is.
#pragma once

#include <string>

namespace trellis::detail {

// Thrown by panic() on a spawned thread to unwind it; caught by the thread's
// trampoline, never seen elsewhere.
struct ThreadPanicked {};

// The spawn-time name of the calling thread, or null for threads the shell
// did not start.
const std::string* spawnedThreadName();
void setSpawnedThreadName(const std::string* name);

}  // namespace trellis::detail
