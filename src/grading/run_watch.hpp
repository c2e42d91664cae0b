// The watch's decisions, apart from the looks that feed them: after each look, whether the run
// must be stopped, and once it is over, its figures. Pure, so that they are table-tested; the
// runner takes the looks (run_processes_linux.hpp, run_groups_linux.hpp).
#pragma once

#include "grading/process_runner.hpp"

#include <chrono>
#include <cstdint>
#include <optional>

namespace cases {

// What one look of the watch saw; a figure it could not take is none.
struct Look {
    std::chrono::microseconds elapsed{0}; // wall clock since the start
    // Summed over the run's processes as /proc states them: what each used and reaped, and
    // their resident sets.
    std::optional<std::chrono::microseconds> processes_cpu;
    std::optional<std::uint64_t> processes_memory;
    // As the run's groups count them: every process that was in the run, whatever its end, and
    // a page shared inside the run once.
    std::optional<std::chrono::microseconds> group_cpu;
    std::optional<std::uint64_t> group_memory;
};

// What is known once every process of the run is gone.
struct RunEnd {
    std::chrono::microseconds reaped{0};      // of every process the init reaped
    std::uint64_t largest_resident_bytes = 0; // the largest resident set any one of them had
    // The init reaped every process of the run (its own PID namespace): `reaped` is then complete
    // but for the children that the kernel reaped at once.
    bool reaped_everything = false;
    std::optional<std::chrono::microseconds> group_cpu;
    std::optional<std::uint64_t> group_peak;
    bool memory_killed = false; // the kernel killed a process at the memory group's limit
};

struct WatchState {
    std::chrono::microseconds cpu_time{0};
    std::uint64_t peak_memory_bytes = 0;
    RunStop stop = RunStop::none; // the first limit passed
};

// Folds one look into `state`: the largest figures so far, and the stop once a look passes a
// limit (the wall clock first, then memory, then CPU).
void watch_step(WatchState& state, const Look& look, const RunLimits& limits);

// The run's figures from the looks and what its end tells.
void watch_end(WatchState& state, const RunEnd& end);

} // namespace cases
