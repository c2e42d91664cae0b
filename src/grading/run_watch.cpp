#include "grading/run_watch.hpp"

#include <algorithm>

namespace cases {

namespace {

template <typename Value>
Value largest(Value value, const std::optional<Value>& other) {
    return other ? std::max(value, *other) : value;
}

} // namespace

void watch_step(WatchState& state, const Look& look, const RunLimits& limits) {
    if (state.stop != RunStop::none) {
        return;
    }
    if (look.elapsed > limits.wall_time) {
        state.stop = RunStop::wall_time;
        return;
    }
    // A memory group counts a page shared inside the run once, as a judge's does; the sum of
    // resident sets counts it in each process.
    const std::optional<std::uint64_t> memory =
        look.group_memory ? look.group_memory : look.processes_memory;
    state.peak_memory_bytes = largest(state.peak_memory_bytes, memory);
    state.cpu_time = largest(largest(state.cpu_time, look.processes_cpu), look.group_cpu);
    if (memory && *memory > limits.memory_bytes) {
        state.stop = RunStop::memory;
    } else if (state.cpu_time > limits.cpu_time) {
        state.stop = RunStop::cpu_time;
    }
}

void watch_end(WatchState& state, const RunEnd& end) {
    if (end.group_cpu) {
        // Complete: the group holds every process of the run, whoever reaped it.
        state.cpu_time = std::max(*end.group_cpu, end.reaped);
    } else if (end.reaped_everything) {
        // Exact where the looks count whole clock ticks.
        state.cpu_time = end.reaped;
    } else {
        // Without a namespace, orphans go elsewhere.
        state.cpu_time = std::max(state.cpu_time, end.reaped);
    }
    state.peak_memory_bytes =
        largest(std::max(state.peak_memory_bytes, end.largest_resident_bytes), end.group_peak);
    if (end.memory_killed && state.stop == RunStop::none) {
        state.stop = RunStop::memory;
    }
}

} // namespace cases
