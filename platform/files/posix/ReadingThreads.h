#pragma once
// Platform-internal: how many reading threads a walk may have.

#include <cstddef>

// The cores this process may run on (taskset, cgroups' cpusets), not those of the machine:
// readers beyond them only take turns with the window's thread.
unsigned CoresToUse();

// Whether the descriptor limit leaves nThreads readers a whole chain each. Where it does not,
// the chains keep few descriptors from the start, and no more readers join.
bool DescriptorsForThreads(std::size_t nThreads);
