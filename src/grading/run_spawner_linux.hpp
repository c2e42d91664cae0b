// How the run's init (run_init_linux.cpp) is started: directly, for a run without namespaces, or by the
// runner's spawner, one process in a user and a network namespace of its own for the life of a
// runner, which starts each run's init in fresh user, PID, mount, IPC and UTS namespaces.
// Linux-only: clone3, pidfds and namespaces.
#pragma once

#include "grading/run_init_protocol.hpp"
#include "system/descriptor_posix.hpp"

#include <array>
#include <optional>
#include <string>
#include <sys/types.h>

namespace cases {

struct StartedInit {
    pid_t pid;
    Descriptor pidfd;
};

// The descriptors the init gets as its 0 to 8, in that order; -1 for a run group it has not.
using InitDescriptors = std::array<int, run_init::descriptor_count>;
// The run groups (run_groups_linux.hpp) that every init gets as its 6 to 8, -1 where none.
using GroupDescriptors = std::array<int, run_init::descriptor_count - run_init::unified_group_descriptor>;
// The descriptors a run's init gets from the spawner as its 0, 1, 2, 4 and 5.
using RequestDescriptors = std::array<int, run_init::request_descriptor_count>;

// Starts `program`, the init, without namespaces (its plan on descriptor 3), in a session of its
// own; none with errno set when the kernel refuses.
std::optional<StartedInit> start_plain_init(int program, const InitDescriptors& descriptors);

// Waits for the end of a started init and reaps it.
void reap(const StartedInit& init);

class Spawner {
public:
    // Starts `program` as the spawner, which hands `groups` to every init it starts. Throws
    // Failure, why and what would help (namespaces_refused), when the kernel refuses.
    Spawner(int program, const GroupDescriptors& groups);
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;
    ~Spawner();

    // Starts a run's init with `plan` (encoded) and its descriptors.
    StartedInit start(const std::string& plan, const RequestDescriptors& descriptors);

    // Ends the requests: the spawner then ends what it holds and exits, while the caller goes on;
    // its destruction reaps it. No start after this.
    void end_requests() { socket_.close(); }

private:
    Descriptor socket_;
    StartedInit process_{0, Descriptor()};
};

} // namespace cases
