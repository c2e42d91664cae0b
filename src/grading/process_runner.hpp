// Runs a command once under limits, as the grader needs it: the interface, so that the verdicts
// and the summary are tested without processes, and the POSIX runner behind it, which contains
// each run in namespaces of its own where the system allows.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cases {

inline constexpr std::uint64_t default_process_limit = 64;

// Each limit holds for the run as a whole: every process and thread of it.
struct RunLimits {
    std::chrono::microseconds cpu_time;  // user + system of the whole run
    std::chrono::microseconds wall_time; // a stop for runs that sleep or block
    std::uint64_t memory_bytes;          // peak of the run's total resident set
    std::uint64_t output_bytes;          // each of standard output and standard error
    std::uint64_t processes = default_process_limit; // processes and threads at once
};

struct RunRequest {
    std::vector<std::string> command; // the program, then its arguments
    std::filesystem::path working_folder; // fresh and empty where uses_working_folder says so
    std::filesystem::path input;  // becomes standard input
    std::filesystem::path output; // receives standard output, from the grader's end of a pipe
    RunLimits limits;
    // Files and folders whose content an isolated run must not see: the cases folder and the
    // grader's scratch space. What the command names by an absolute path (its program, a
    // script) stays visible even where it lies in one of them.
    std::vector<std::filesystem::path> hidden = {};
    // The folder the command runs from, as from the caller's shell, so that its relative paths
    // resolve there; none: the working folder. An isolated run sees it through a private layer
    // that takes its writes, new for every run.
    std::filesystem::path caller_folder = {};
};

// Enough of standard error for the first line that a verdict shows.
inline constexpr std::size_t kept_error_bytes = 4096;

// Why the runner stopped a run before it ended by itself.
enum class RunStop { none, cpu_time, wall_time, memory, output };

struct RunReport {
    bool signalled = false; // killed by a signal (exit_status is then meaningless)
    int exit_status = 0;
    int signal = 0;
    RunStop stop = RunStop::none;
    std::chrono::microseconds cpu_time{0};
    std::uint64_t peak_memory_bytes = 0;
    std::uint64_t error_size = 0; // bytes written to standard error
    std::string error_start;      // its first bytes, at most kept_error_bytes
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // Runs the command to its end or its stop; when it returns, no process of the run is left
    // but, for an isolated run, its init, which has reaped all of it and only exits: the next run
    // starts once it is gone.
    // Throws Failure if the command cannot be started at all.
    virtual RunReport run(const RunRequest& request) = 0;

    // Whether a run of `request` works in its working folder, which the caller makes fresh and
    // empty for it only then: an isolated run that starts from the caller's folder never sees
    // it, and a folder made and removed for each run costs a file system's block each time.
    virtual bool uses_working_folder(const RunRequest&) const { return true; }

    // Throws Failure, "interrupted by SIGNAL", once the grading has been asked to stop, so that a
    // signal that comes between runs or after the last one is not lost.
    virtual void stop_if_interrupted() = 0;

    // Says that the next run is the last: nothing is made ready for one after it, which would
    // only be let go of at the runner's end. A run after it is still run, from nothing ready.
    virtual void next_run_is_last() {}

    // Says that no run will come: the runner may begin to let go of what it holds, so that the
    // ends of several runners overlap, each with the others' last runs; its destruction waits for
    // the rest. No run may be asked of it after this.
    virtual void end_runs() {}
};

#ifndef _WIN32
// One guarantee of an isolated run as this machine gives it: whether it holds, and where it does
// not, why not here: the cause, then what would make it hold.
struct Guarantee {
    bool holds = false;
    std::string why;
};

// What this machine supports: whether runs can be isolated at all (namespaces of their own, their
// ends seen through a pidfd) and why not, and each guarantee that an isolated run may still lack
// here. `grade-solution --check-isolation` shows each (isolation_report.hpp).
struct IsolationSupport {
    bool available = false;
    std::string missing; // why not: "the kernel refuses user namespaces here (...): ..."
    Guarantee terminal;      // no terminal of the caller's within reach
    Guarantee answers;       // the case files and the grader's scratch space out of reach
    Guarantee system;        // the system read-only, its kernel settings and devices too
    Guarantee network;       // no network, and no socket or FIFO of the machine
    Guarantee process_limit; // processes and threads of the whole run
    Guarantee cpu;           // the CPU time of every process, those the kernel reaps at once too
    Guarantee memory;        // memory of every kind: resident, shared, in the kernel's queues
    // Where runs are isolated but what they hold outside their processes (shared memory, queues)
    // is not even bounded: "its IPC and network settings cannot be set: Permission denied".
    std::string memory_unbounded;
};

// Throws Failure when the caller's own hard limits are below what a run with `limits` needs:
// before anything else, since the grader's own files in memory are held to them too.
void require_own_limits(const RunLimits& limits);

// Tries one isolated start of nothing; takes a few milliseconds, so once per program.
IsolationSupport probe_isolation();

// A runner that isolates its runs as `support` says. Any number of runners may run at once, one
// thread each. The interrupt handling (interrupts.hpp) is installed by the caller. Each run gets a
// judge's environment (judge_environment), with the caller's variables named in `passed` that
// are set.
std::unique_ptr<ProcessRunner> make_posix_runner(const IsolationSupport& support,
                                                 const std::vector<std::string>& passed = {});

// The same, made by the first thread that runs it, for a worker of its own: its spawner ends with
// that thread, so it serves that thread alone and no run after the thread's end, at which it is
// ended (its spawner and every init reaped) unless it was destroyed before.
std::unique_ptr<ProcessRunner> make_posix_runner_on_first_use(
    const IsolationSupport& support, const std::vector<std::string>& passed = {});

// One runner for each of `jobs` worker threads, each used by its thread alone: the first, the
// probe's, already started, for the calling thread; each other made by its worker at its first
// run (make_posix_runner_on_first_use), all at once rather than one after another here.
std::vector<std::unique_ptr<ProcessRunner>> make_posix_runners(
    const IsolationSupport& support, const std::vector<std::string>& passed, unsigned jobs);

// The same, with its control groups made below `places` (run_groups_linux.hpp) instead of the
// caller's own groups: for tests of each kind of group.
struct GroupPlaces;
std::unique_ptr<ProcessRunner> make_posix_runner(const IsolationSupport& support,
                                                 const GroupPlaces& places);
#endif

} // namespace cases
