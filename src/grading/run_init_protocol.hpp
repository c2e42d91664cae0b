// What the runner and the run's init (run_init_linux.cpp) agree on: the descriptors the init starts
// with, the records it sends back, and the requests of the runner's spawner.
#pragma once

#include <cstdint>

namespace cases::run_init {

// Descriptors 0 to 2 are the command's standard streams.
inline constexpr int plan_descriptor = 3;    // the encoded plan, read to its end
inline constexpr int report_descriptor = 4;  // records to the runner
inline constexpr int control_descriptor = 5; // a byte or its end: stop the run now
// The run groups (run_groups_linux.hpp) that the command enters before its exec, each closed
// where there is none: the cgroup v2 group as a folder, and the task lists of v1 groups.
inline constexpr int unified_group_descriptor = 6;
inline constexpr int task_list_descriptors[] = {7, 8};
inline constexpr int descriptor_count = 9;

// The runner's spawner (started with the argument "spawner") talks through this socket: each
// request is the plan as text with five descriptors, which become the init's 0, 1, 2, 4 and 5;
// each answer a Started record with the init's pidfd.
inline constexpr int spawner_descriptor = 3;
// A run's init started by the spawner gets there the spawner's writable /proc, through which it
// sets its namespaces' settings before its view (whose /proc is read-only) is made.
inline constexpr int spawner_proc_descriptor = 3;
// An init the spawner forks and sets up ahead of its run waits on this socket for the run's
// start: the run's plan as text with the five descriptors of its request. Its run's report
// descriptor takes its place.
inline constexpr int start_descriptor = 4;
inline constexpr int request_descriptor_count = 5;
inline constexpr int request_targets[request_descriptor_count] = {0, 1, 2, report_descriptor,
                                                                  control_descriptor};

struct Started {
    std::int32_t pid = 0; // as the runner sees it; 0 when the start failed
    std::int32_t error = 0;
};

// The steps of a start, for the message of the one that failed.
enum class Step : std::int32_t {
    none,
    plan,
    session,
    user_map,
    groups,
    private_mounts,
    hide,
    read_only,
    private_folders,
    working_folder,
    proc,
    keyring,
    nested_namespaces,
    loopback,
    start,
    exec,
    view,
};

enum class RecordKind : std::int32_t {
    ready,  // the command runs, in its view of the system
    failed, // at `step`, with `error`
    ended,  // the run is over and every process of it reaped
};

struct Record {
    RecordKind kind = RecordKind::ready;
    Step step = Step::none;
    std::int32_t error = 0;
    std::int32_t command_pid = 0; // as the init sees it
    std::int32_t stopped = 0;     // ended because the runner asked
    std::int32_t wait_status = 0; // of the command, unless stopped
    std::int64_t cpu_microseconds = 0; // of every process of the run
    std::int64_t peak_kib = 0;         // the largest resident set any one of them had
    std::int32_t unbounded_error = 0;  // why the run's shared memory and queues are not bounded
};

} // namespace cases::run_init
