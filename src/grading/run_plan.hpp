// The plan of one run, apart from the system calls that carry it out: the kernel limits a run is
// given and whether the caller's own allow them, the view of the system its init sets up
// (run_view.hpp).
// The plan travels to the run's init (run_init_linux.cpp) as text, so that it shows on no command line.
#pragma once

#include "grading/process_runner.hpp"
#include "grading/run_view.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

// A kernel limit as soft and hard value; `unlimited` stands for the system's infinity.
struct KernelLimit {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};

inline constexpr std::uint64_t unlimited = ~std::uint64_t{0};

// The backstops that hold even between two looks of the watch: the kernel's own CPU limit a second
// past the watched one, an address space with room for four times the memory limit, the output
// cap, the process limit (counted per user namespace, so only where the run has its own), and
// the descriptor limit, which also bounds what a run can keep in flight in sockets (the kernel
// holds each user to that many descriptors in flight). And the stack, which may grow as far as
// the memory limit, as judges give it.
struct KernelLimits {
    KernelLimit cpu_seconds;
    KernelLimit address_space_bytes;
    KernelLimit file_size_bytes;
    KernelLimit processes;
    KernelLimit descriptors;
    KernelLimit stack_bytes;
};

// Enough for any runtime's own files; each may hold a socket queue of its own.
inline constexpr std::uint64_t run_descriptor_limit = 64;

KernelLimits kernel_limits(const RunLimits& limits);

// The caller's own hard limits, as the kernel reports them.
struct OwnLimits {
    std::uint64_t cpu_seconds = unlimited;
    std::uint64_t address_space_bytes = unlimited;
    std::uint64_t file_size_bytes = unlimited;
    std::uint64_t processes = unlimited;
    std::uint64_t descriptors = unlimited;
    std::uint64_t stack_bytes = unlimited;
};

// A process cannot raise its hard limit: when the caller's own is below what a run needs, the run
// would silently get less than its limits promise. The message that says so, or none when every
// limit fits (a hard limit equal to the need fits). `with_processes`: the process limit is set.
std::optional<std::string> limits_beyond_own(const KernelLimits& needed, const OwnLimits& own,
                                             bool with_processes);

// What the run's init does before it starts the command.
struct RunPlan {
    bool isolated = false; // in namespaces of its own, with the view below
    ViewPlan view;                // how the run's view is made (run_view.hpp)
    std::string working_folder;   // the run's current one, as the view shows it
    KernelLimits limits;
    std::vector<std::string> command; // the program (a path), then its arguments; none: a probe
    std::uint64_t shared_memory_bytes = 0; // System V shared memory of the whole run, at most
    std::vector<std::string> environment;  // the command's whole environment, "NAME=VALUE"
    bool last = false; // its runner's last run: no init is made ahead for a next one
};

// A judge's environment for a run working in `working_folder`: a PATH, HOME and TMPDIR of its own,
// the C locale in UTF-8, then `passed` ("NAME=VALUE", from the caller by --env), which take the
// place of any of those of the same name.
std::vector<std::string> judge_environment(const std::string& working_folder,
                                           const std::vector<std::string>& passed);

// The line of a uid_map or gid_map that makes the caller's user or group root in a run's
// namespace: the init needs that namespace's capabilities through its exec. The command gives
// them up before its own (run_init_linux.cpp).
std::string id_map_line(std::uint32_t outer);

// The plan as text and back: one field per line, paths and arguments with their bytes escaped so
// that any name (a line end in a file name too) survives. decode_plan gives none for text that
// encode_plan did not make.
std::string encode_plan(const RunPlan& plan);
std::optional<RunPlan> decode_plan(std::string_view text);

} // namespace cases
