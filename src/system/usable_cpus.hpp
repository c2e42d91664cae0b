// How many CPUs this process may run on: the default number of things a program does at once.
#pragma once

namespace cases {

// The CPUs of the process's affinity mask (under taskset or a container's cpuset that is fewer
// than the machine has), at least 1.
unsigned usable_cpu_count();

} // namespace cases
