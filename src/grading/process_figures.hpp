// What /proc says of the processes of a run, read from its text: the parser and the sum over a
// run, pure functions, so that the watch of a run is tested without processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cases {

// One process, from /proc/PID/stat and /proc/PID/statm. The times are in clock ticks and cover
// every thread; `children_ticks` is what its reaped children used.
struct ProcessFigures {
    int pid = 0;
    int group = 0; // the process group
    std::uint64_t own_ticks = 0;
    std::uint64_t children_ticks = 0;
    std::uint64_t resident_pages = 0;
};

// The figures of /proc/PID/stat (the name may hold spaces and parentheses) and of the second
// field of /proc/PID/statm; none for text of another shape.
std::optional<ProcessFigures> parse_stat(std::string_view stat);
std::optional<std::uint64_t> parse_resident_pages(std::string_view statm);
// The "Pss:" line of /proc/PID/smaps_rollup, in KiB: each page that N processes map counts 1/N.
std::optional<std::uint64_t> parse_proportional_kib(std::string_view smaps_rollup);

struct RunFigures {
    std::uint64_t ticks = 0;
    std::uint64_t resident_pages = 0;
    std::uint64_t processes = 0; // the init left out
};

// A look at the proportional sets of a run's processes (dear: the kernel walks every page), with
// the sum of their resident sets at that look.
struct ProportionalLook {
    std::uint64_t proportional = 0;
    std::uint64_t resident = 0;
};

// The run's memory, a page shared inside the run once: the sum of the resident sets, or, since
// the last proportional look, at most that look's figure plus all that the resident sum has grown
// since (so that the dear look is needed only where the figure would pass the limit).
std::uint64_t charged_memory(std::uint64_t resident, const std::optional<ProportionalLook>& last);

// The run as a whole, its init left out: the init only waits, but the CPU time of every process
// it reaped counts. Every other process counts with its threads and what it reaped.
RunFigures run_figures(const std::vector<ProcessFigures>& processes, int init);

} // namespace cases
