// The processors the program may use, for the work it splits among threads.
#pragma once

namespace yestral::platform {

// How many processors this process may run on: its affinity (as taskset or
// a container's limit sets it), not the machine's count; at least 1. A
// backend without threads of work says 1.
int UsableProcessors();

}  // namespace yestral::platform
