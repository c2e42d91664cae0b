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

// A process's part of a proportional look: its proportional set, where its smaps_rollup gave one;
// a process gone since it was listed (its smaps_rollup failing with ESRCH) has let its pages go, or
// left them to those that share them, and counts nothing; any other failure (a kernel without
// the file) counts its resident set.
std::uint64_t proportional_part(std::optional<std::uint64_t> proportional_kib, int error,
                                std::uint64_t resident_bytes);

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
// the last proportional look (`basis`), that look's figure plus all that the resident sum has
// grown since. A fall of the sum lowers the basis to it: a page let go counts no more, but the
// next rise counts whole again, so that the charge never falls below the run's own memory.
std::uint64_t charged_memory(std::uint64_t resident, std::optional<ProportionalLook>& basis);

// Whether the dear proportional look is due: where the charge would pass the limit, where the
// resident sum has grown a step (a sixteenth of the limit) past the basis, so that a charge
// counts a page shared inside the run once within one step, however slowly it grows, and where
// the charge is more than a step below the resident sum, which pages shared at the last look and
// written since may have become without any resident set growing.
bool proportional_look_due(std::uint64_t resident, std::uint64_t charge,
                           const std::optional<ProportionalLook>& basis, std::uint64_t limit);

// The run as a whole, its init left out: the init only waits, but the CPU time of every process
// it reaped counts. Every other process counts with its threads and what it reaped.
RunFigures run_figures(const std::vector<ProcessFigures>& processes, int init);

} // namespace cases
