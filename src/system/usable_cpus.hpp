// How many CPUs this process may run on: those of its affinity mask (taskset, a container's
// cpuset), not all the machine has, so that no more threads are started than can run at once.
#pragma once

namespace cases {

// At least 1.
unsigned usable_cpus();

} // namespace cases
