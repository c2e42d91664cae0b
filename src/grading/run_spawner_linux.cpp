#include "grading/run_spawner_linux.hpp"

#include "failure.hpp"
#include "grading/descriptor_message_linux.hpp"
#include "grading/isolation_report.hpp"
#include "grading/run_plan.hpp"
#include "system/kernel_setting_linux.hpp"
#include "system/system_reason.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <linux/sched.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cases {

namespace {

// The lines of the new user namespace's maps, made before the start: the new process may only
// make async-signal-safe calls.
struct IdMaps {
    std::string user = id_map_line(::geteuid());
    std::string group = id_map_line(::getegid());
};

[[noreturn]] void fail_start(run_init::Step step, int descriptor) {
    run_init::Record failed;
    failed.kind = run_init::RecordKind::failed;
    failed.step = step;
    failed.error = errno;
    [[maybe_unused]] const auto written = ::write(descriptor, &failed, sizeof failed);
    ::_exit(127);
}

// Runs in the new process: only async-signal-safe calls until exec. A session of its own first:
// nothing started from here has a controlling terminal, so that no run can push input into the
// caller's terminal, change its settings or take its foreground. The user is mapped before exec:
// the init's program must belong to a user of its namespace, or the kernel would make the init's
// /proc files, its user map too, the outer root's. The init's descriptors are first moved above
// the range they go to, so that no dup2 overwrites one still to be moved.
[[noreturn]] void exec_init(const InitDescriptors& descriptors, int program, const IdMaps* maps,
                            bool spawner) {
    // The grader dies: its run dies along, even with no init to see the control pipe close.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int report = descriptors[run_init::report_descriptor];
    if (::setsid() < 0) {
        fail_start(run_init::Step::session, report);
    }
    if (maps != nullptr && !(write_kernel_setting("/proc/self/setgroups", "deny") &&
                             write_kernel_setting("/proc/self/uid_map", maps->user) &&
                             write_kernel_setting("/proc/self/gid_map", maps->group))) {
        fail_start(run_init::Step::user_map, report);
    }
    int moved[run_init::descriptor_count];
    for (int index = 0; index < run_init::descriptor_count; ++index) {
        moved[index] = ::fcntl(descriptors[static_cast<std::size_t>(index)], F_DUPFD_CLOEXEC,
                               run_init::descriptor_count);
    }
    const int moved_program = ::fcntl(program, F_DUPFD_CLOEXEC, run_init::descriptor_count);
    for (int index = 0; index < run_init::descriptor_count; ++index) {
        if (moved[index] >= 0) {
            ::dup2(moved[index], index);
        } else {
            ::close(index); // no such group: whatever the grader has there stays out of it
        }
    }
    // Whatever another thread opened without close-on-exec (an answer file) stays out of reach.
    ::syscall(SYS_close_range, run_init::descriptor_count, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
    char name[] = "run-init";
    char mode[] = "spawner";
    char* const argv[] = {name, spawner ? mode : nullptr, nullptr};
    ::syscall(SYS_execveat, moved_program, "", argv, environ, AT_EMPTY_PATH);
    fail_start(run_init::Step::start, run_init::report_descriptor);
}

std::optional<StartedInit> start_init(int program, const InitDescriptors& descriptors,
                                      bool namespaces) {
    int pidfd = -1;
    clone_args arguments{};
    arguments.flags = CLONE_PIDFD | (namespaces ? CLONE_NEWUSER | CLONE_NEWNET : 0);
    arguments.pidfd = reinterpret_cast<std::uint64_t>(&pidfd);
    arguments.exit_signal = SIGCHLD;
    const IdMaps maps;
    const long pid = ::syscall(SYS_clone3, &arguments, sizeof arguments);
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        exec_init(descriptors, program, namespaces ? &maps : nullptr, namespaces);
    }
    return StartedInit{static_cast<pid_t>(pid), Descriptor(pidfd)};
}

} // namespace

std::optional<StartedInit> start_plain_init(int program, const InitDescriptors& descriptors) {
    return start_init(program, descriptors, false);
}

void reap(const StartedInit& init) {
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(init.pidfd.get()), &info,
                    WEXITED) != 0 &&
           errno == EINTR) {
    }
}

Spawner::Spawner(int program, const GroupDescriptors& groups) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        throw Failure("cannot make a socket pair: " + system_reason(errno));
    }
    socket_ = Descriptor(ends[0]);
    const Descriptor other(ends[1]);
    const Descriptor nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (nothing.get() < 0) {
        throw Failure("cannot open /dev/null: " + system_reason(errno));
    }
    auto started = start_init(program,
                              {nothing.get(), nothing.get(), nothing.get(), other.get(),
                               nothing.get(), nothing.get(), groups[0], groups[1], groups[2]},
                              true);
    if (!started) {
        throw Failure(namespaces_refused(errno));
    }
    process_ = std::move(*started);
}

Spawner::~Spawner() {
    socket_.close(); // the spawner ends at the end of its requests
    reap(process_);
}

StartedInit Spawner::start(const std::string& plan, const RequestDescriptors& descriptors) {
    if (descriptor_message::send(socket_.get(), plan.data(), plan.size(), descriptors.data(),
                                 descriptors.size()) != static_cast<::ssize_t>(plan.size())) {
        // A plan goes whole in one message, which the kernel bounds by the socket's buffer.
        if (errno == EMSGSIZE) {
            throw Failure("cannot start a run: its command and environment are too long (" +
                          std::to_string(plan.size()) + " bytes with its limits and view: " +
                          system_reason(errno) +
                          "): shorten them, or pass fewer or shorter variables with --env");
        }
        throw Failure("cannot reach the runs' spawner: " + system_reason(errno));
    }
    run_init::Started started;
    int pidfd = -1;
    bool complete = false;
    const ::ssize_t got =
        descriptor_message::receive(socket_.get(), &started, sizeof started, &pidfd, 1, complete);
    if (got != static_cast<::ssize_t>(sizeof started)) {
        throw Failure("the runs' spawner ended");
    }
    Descriptor owned(complete ? pidfd : -1);
    if (started.pid <= 0 || !complete) {
        throw Failure("cannot start a run in namespaces of its own: " +
                      system_reason(started.error));
    }
    return {started.pid, std::move(owned)};
}

} // namespace cases
