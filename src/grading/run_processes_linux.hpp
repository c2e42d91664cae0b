// One look at the processes of a run in a /proc folder: the run's own /proc where it is isolated,
// or the command's process group in the caller's. The text is parsed by process_figures.hpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace cases {

struct ProcessesLook {
    std::chrono::microseconds cpu_time{0}; // what each used and reaped
    std::uint64_t resident_bytes = 0;      // the sum of their resident sets
    std::uint64_t processes = 0;
};

// Every process of the `proc` folder, or those of process group `group`, but `init`.
ProcessesLook look_at_processes(int proc, std::optional<int> group, int init);

// The sum of the same processes' proportional sets (a page that N of them map counts 1/N), or
// of the resident set of one that shows none. Dear: the kernel walks every page of each.
std::uint64_t look_at_proportional_sets(int proc, std::optional<int> group, int init);

} // namespace cases
