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

struct RunFigures {
    std::uint64_t ticks = 0;
    std::uint64_t resident_pages = 0;
};

// The run as a whole, its init left out: the init only waits, but the CPU time of every process
// it reaped counts. Every other process counts with its threads and what it reaped.
RunFigures run_figures(const std::vector<ProcessFigures>& processes, int init);

} // namespace cases
