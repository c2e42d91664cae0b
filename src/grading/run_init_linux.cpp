// The run's init: the first process of a run, started by the runner in namespaces of its own. It
// sets up the run's view of the system as the plan says, starts the command, and when the command
// ends (or the runner asks) kills whatever the run left, reaps it all and reports. Being the
// init of the run's PID namespace, it inherits every orphan of the run, and its death takes every
// process of the run along. It is a program of its own, started fresh by exec, so that the
// command is forked from a small process: a resident set inherited from the grader would count
// as the command's own.
#include "grading/descriptor_message_linux.hpp"
#include "grading/run_init_protocol.hpp"
#include "grading/run_memory_bounds_linux.hpp"
#include "grading/run_plan.hpp"
#include "grading/run_view_linux.hpp"
#include "grading/run_view_prepared_linux.hpp"
#include "system/kernel_setting_linux.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <linux/sched.h>
#include <linux/keyctl.h>
#include <linux/securebits.h>
#include <net/if.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/uio.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


namespace {

using cases::run_init::Record;
using cases::run_init::RecordKind;
using cases::run_init::Step;

void send(const Record& record) {
    [[maybe_unused]] const auto written =
        ::write(cases::run_init::report_descriptor, &record, sizeof record);
}

[[noreturn]] void fail(Step step, int error) {
    Record record;
    record.kind = RecordKind::failed;
    record.step = step;
    record.error = error;
    send(record);
    ::_exit(127);
}

void require(bool done, Step step) {
    if (!done) {
        fail(step, errno);
    }
}

std::string read_plan() {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ::ssize_t got = ::read(cases::run_init::plan_descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        require(got >= 0, Step::plan);
        if (got == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(cases::run_init::plan_descriptor);
    return text;
}

bool bring_up_loopback() {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    bool done = ::ioctl(socket, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    done = done && ::ioctl(socket, SIOCSIFFLAGS, &request) == 0;
    ::close(socket);
    return done;
}

// The step of a start that a failed view step is reported as.
Step step_of(cases::ViewStep::Kind kind) {
    using Kind = cases::ViewStep::Kind;
    switch (kind) {
    case Kind::private_mounts:
        return Step::private_mounts;
    case Kind::cover:
    case Kind::cover_file:
        return Step::hide;
    case Kind::read_only:
        return Step::read_only;
    case Kind::tmpfs:
        return Step::private_folders;
    case Kind::overlay:
        return Step::working_folder;
    case Kind::proc:
        return Step::proc;
    default:
        return Step::view;
    }
}

bool set_limit(int resource, cases::KernelLimit limit) {
    const rlimit value{static_cast<rlim_t>(limit.soft == cases::unlimited ? RLIM_INFINITY
                                                                          : limit.soft),
                       static_cast<rlim_t>(limit.hard == cases::unlimited ? RLIM_INFINITY
                                                                          : limit.hard)};
    return ::setrlimit(resource, &value) == 0;
}

// The command is root in the run's namespace, as the init is, but holds none of its capabilities
// and can gain none: it cannot undo the view (unmount a cover, remount the system writable).
bool drop_capabilities() {
    // The kernel numbers its capabilities from 0 without a gap: the first it does not know ends
    // them.
    for (int capability = 0; ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) == 0; ++capability) {
    }
    if (errno != EINVAL) {
        return false;
    }
    constexpr unsigned long locked_bits = SECBIT_NOROOT | SECBIT_NOROOT_LOCKED |
                                          SECBIT_NO_SETUID_FIXUP | SECBIT_NO_SETUID_FIXUP_LOCKED |
                                          SECBIT_KEEP_CAPS_LOCKED | SECBIT_NO_CAP_AMBIENT_RAISE |
                                          SECBIT_NO_CAP_AMBIENT_RAISE_LOCKED;
    return ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECUREBITS, locked_bits, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

// Why the spawner could not put the filter of calls (run_memory_bounds_linux.hpp) on itself, 0
// where it did: every init it starts and every command inherit it, and the kernel compiles it
// once, not for each run. An init without a spawner has none.
int filter_error = ENOSYS;

// Why the spawner could not join a session keyring of its own, 0 where it did or the kernel has
// none. Its runs share it rather than join one each: a keyring counts in its user's quota of
// keys, and the kernel frees it only a while after its last holder ends, so that the runs of a
// stress run at --jobs 15 and the inits made ahead of them took nobody's 200 and an init failed.
int spawner_keyring_error = 0;

bool filtered() {
    errno = filter_error;
    return filter_error == 0;
}

// Why the command did not reach its exec, sent back to the init through a pipe.
struct StartFailure {
    Step step;
    int error;
};

[[noreturn]] void fail_command(Step step, int exec_report) {
    const StartFailure failure{step, errno};
    [[maybe_unused]] const auto written = ::write(exec_report, &failure, sizeof failure);
    ::_exit(127);
}

bool is_open(int descriptor) {
    return ::fcntl(descriptor, F_GETFD) >= 0;
}

// The run groups the init was given, noted before it opens anything that could take a free
// place among their descriptors.
struct GivenGroups {
    bool unified = false;
    bool task_lists[std::size(cases::run_init::task_list_descriptors)] = {};
};
GivenGroups given_groups;

void note_given_groups() {
    given_groups.unified = is_open(cases::run_init::unified_group_descriptor);
    for (std::size_t index = 0; index < std::size(given_groups.task_lists); ++index) {
        given_groups.task_lists[index] = is_open(cases::run_init::task_list_descriptors[index]);
    }
}

bool is_given_group(int descriptor) {
    if (descriptor == cases::run_init::unified_group_descriptor) {
        return given_groups.unified;
    }
    for (std::size_t index = 0; index < std::size(given_groups.task_lists); ++index) {
        if (descriptor == cases::run_init::task_list_descriptors[index]) {
            return given_groups.task_lists[index];
        }
    }
    return false;
}

// Set where the kernel could not fork the command into its v2 group: it moves itself there.
bool command_moves_into_unified_group = false;

// Forks the command, straight into the run's cgroup v2 group where it has one: a move after the
// fork waits for a lock over every thread group of the system.
pid_t fork_command() {
    if (!given_groups.unified) {
        return ::fork();
    }
    clone_args arguments{};
    arguments.flags = CLONE_INTO_CGROUP;
    arguments.exit_signal = SIGCHLD;
    arguments.cgroup = cases::run_init::unified_group_descriptor;
    const long pid = ::syscall(SYS_clone3, &arguments, sizeof arguments);
    if (pid >= 0 || (errno != ENOSYS && errno != E2BIG && errno != EINVAL)) {
        return static_cast<pid_t>(pid);
    }
    command_moves_into_unified_group = true; // a kernel older than CLONE_INTO_CGROUP
    return ::fork();
}

// The command enters the run groups before it can start anything, so that they hold every
// process of the run and nothing else.
bool enter_groups() {
    if (command_moves_into_unified_group) {
        const int procs = ::openat(cases::run_init::unified_group_descriptor, "cgroup.procs",
                                   O_WRONLY | O_CLOEXEC);
        if (procs < 0 || ::write(procs, "0", 1) != 1) {
            return false;
        }
        ::close(procs);
    }
    // "0": the writer itself. Its one thread goes through "tasks", which the kernel moves
    // without the lock over all thread groups that "cgroup.procs" takes.
    for (std::size_t index = 0; index < std::size(given_groups.task_lists); ++index) {
        if (given_groups.task_lists[index] &&
            ::write(cases::run_init::task_list_descriptors[index], "0", 1) != 1) {
            return false;
        }
    }
    return true;
}

// In the forked command process, up to its exec: a failure goes to `exec_report`.
[[noreturn]] void start_command(const cases::RunPlan& plan, char* const* argv,
                                char* const* environment, int exec_report) {
    if (!enter_groups()) {
        fail_command(Step::groups, exec_report);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The grader ignores some of these for itself; the command gets them at their default.
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGXCPU, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(signal, SIG_DFL);
    }
    if (plan.isolated && !(drop_capabilities() && filtered())) {
        fail_command(Step::exec, exec_report);
    }
    if (!plan.isolated) {
        ::setpgid(0, 0);
    }
    // No core dump, whatever the caller allows: the kernel would write the run's memory outside
    // its limits, or hand it to the machine's core handler, a root program where the pattern is
    // a pipe.
    if (set_limit(RLIMIT_CORE, {0, 0}) && set_limit(RLIMIT_CPU, plan.limits.cpu_seconds) &&
        set_limit(RLIMIT_AS, plan.limits.address_space_bytes) &&
        set_limit(RLIMIT_FSIZE, plan.limits.file_size_bytes) &&
        set_limit(RLIMIT_NOFILE, plan.limits.descriptors) &&
        set_limit(RLIMIT_STACK, plan.limits.stack_bytes) &&
        (!plan.isolated || set_limit(RLIMIT_NPROC, plan.limits.processes)) &&
        ::chdir(plan.working_folder.c_str()) == 0) {
        ::execve(argv[0], argv, environment);
    }
    fail_command(Step::exec, exec_report);
}

// Kills every process of the run but this one, and reaps them all.
void end_run(const cases::RunPlan& plan, pid_t command) {
    if (plan.isolated) {
        // Every process of the namespace descends from its init: where the init has no child,
        // there is none, and kill(-1) would walk every process of the machine for nothing,
        // holding the kernel's task list lock against every fork and exit.
        siginfo_t child{};
        if (::waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) == 0) {
            ::kill(-1, SIGKILL);
        }
    } else {
        ::killpg(command, SIGKILL);
        ::kill(command, SIGKILL);
    }
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
}

// Why an init's set-up failed: reported once its run begins, since an init set up ahead of its
// run has no one to report to before.
struct SetUpFailure {
    Step step;
    int error;
};

// What an init did before its run began: the failed step, if any, and why the run's shared
// memory and queues are not bounded (0 where they are).
struct SetUp {
    std::optional<SetUpFailure> failed;
    int unbounded = 0;
};

// The part of a run that comes before its command: its namespaces' settings, its view (from a
// copy of its prepared view, or with why that could not be made, `prepared`), its keyring. It
// depends on nothing of the run but these parts of its plan (set_up_of), so that the spawner can
// make it ahead of the run. Reports nothing.
SetUp set_up(const cases::RunPlan& plan, std::optional<cases::ViewFailure> prepared) {
    SetUp done;
    const auto failed = [&done](Step step, int error) {
        done.failed = SetUpFailure{step, error};
        return done;
    };
    if (::chdir("/") != 0) {
        return failed(Step::plan, errno);
    }
    // The run's user is mapped as root, as the spawner's is (the caller's user outside), with no
    // user namespace below it, in which the command would hold every capability again (the limit
    // is this namespace's, whatever /proc shows); through the spawner's /proc. Where a kernel
    // keeps the memory settings from a namespace's root, the run goes on without them and the
    // probe says so.
    if (plan.isolated) {
        const int proc = cases::run_init::spawner_proc_descriptor;
        if (!(cases::write_kernel_setting(proc, "self/setgroups", "deny") &&
              cases::write_kernel_setting(proc, "self/uid_map", cases::id_map_line(0)) &&
              cases::write_kernel_setting(proc, "self/gid_map", cases::id_map_line(0)))) {
            return failed(Step::user_map, errno);
        }
        if (!cases::write_kernel_setting(proc, "sys/user/max_user_namespaces", "0")) {
            return failed(Step::nested_namespaces, errno);
        }
        done.unbounded =
            cases::bound_namespace_memory(proc, plan.shared_memory_bytes) ? 0 : errno;
        ::close(proc);
        if (prepared) {
            return failed(step_of(prepared->kind), prepared->error);
        }
        if (const auto view_failed = cases::apply_view(plan.view.per_run)) {
            return failed(step_of(view_failed->kind), view_failed->error);
        }
    }
    // The caller's keys are not the run's: an isolated run has its spawner's session keyring,
    // empty, and its filter refuses every call on keys; another joins one of its own, empty. A
    // kernel without keyrings shares none.
    if (plan.isolated) {
        if (spawner_keyring_error != 0) {
            return failed(Step::keyring, spawner_keyring_error);
        }
    } else if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 &&
               errno != ENOSYS) {
        return failed(Step::keyring, errno);
    }
    // Nothing of the run may look through this process at the grader's folders or descriptors.
    ::prctl(PR_SET_DUMPABLE, 0);
    return done;
}

// One run as its init, once `made` is set up for its plan: the command started, watched, ended
// and reported. Returns the init's exit status.
int run_as_init(const cases::RunPlan& plan, const SetUp& made) {
    for (const int descriptor :
         {cases::run_init::report_descriptor, cases::run_init::control_descriptor,
          cases::run_init::unified_group_descriptor, cases::run_init::task_list_descriptors[0],
          cases::run_init::task_list_descriptors[1]}) {
        ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    }
    if (made.failed) {
        fail(made.failed->step, made.failed->error);
    }
    if (plan.command.empty()) {
        Record probed;
        probed.kind = RecordKind::ended;
        probed.unbounded_error = made.unbounded;
        send(probed);
        return 0; // a probe of the set-up alone
    }
    sigset_t child_ended;
    sigemptyset(&child_ended);
    sigaddset(&child_ended, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &child_ended, nullptr);
    const int child_signals = ::signalfd(-1, &child_ended, SFD_CLOEXEC | SFD_NONBLOCK);
    int exec_pipe[2];
    require(child_signals >= 0 && ::pipe2(exec_pipe, O_CLOEXEC) == 0, Step::start);

    std::vector<std::string> words = plan.command;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // The command's environment is the plan's alone: nothing of the caller's but what it passes.
    std::vector<std::string> variables = plan.environment;
    std::vector<char*> environment;
    for (std::string& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    const pid_t command = fork_command();
    require(command >= 0, Step::start);
    if (command == 0) {
        start_command(plan, argv.data(), environment.data(), exec_pipe[1]);
    }
    ::close(exec_pipe[1]);
    StartFailure failure{};
    ::ssize_t got = 0;
    do {
        got = ::read(exec_pipe[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        end_run(plan, command);
        fail(failure.step, failure.error);
    }
    Record ready;
    ready.command_pid = command;
    send(ready);

    Record ended;
    ended.kind = RecordKind::ended;
    bool done = false;
    while (!done) {
        pollfd watched[] = {{child_signals, POLLIN, 0},
                            {cases::run_init::control_descriptor, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            continue;
        }
        if (watched[1].revents != 0) {
            ended.stopped = 1;
            break;
        }
        signalfd_siginfo drained{};
        while (::read(child_signals, &drained, sizeof drained) > 0) {
        }
        int status = 0;
        for (pid_t reaped; (reaped = ::waitpid(-1, &status, WNOHANG)) > 0;) {
            if (reaped == command) {
                ended.wait_status = status;
                done = true;
            }
        }
    }
    end_run(plan, command);
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    ended.cpu_microseconds =
        (static_cast<std::int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1'000'000 +
        usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    ended.peak_kib = usage.ru_maxrss;
    send(ended);
    return 0;
}

// The plan's parts that an init's set-up depends on: an init set up for one plan serves a run of
// any plan with the same, whatever its command, environment, working folder and kernel limits,
// which it takes from the plan its run begins with.
std::string set_up_of(const cases::RunPlan& plan) {
    cases::RunPlan set_up;
    set_up.isolated = plan.isolated;
    set_up.view = plan.view;
    set_up.shared_memory_bytes = plan.shared_memory_bytes;
    return cases::encode_plan(set_up);
}

// In a forked init, before its set-up: the spawner's writable /proc at 3 and the socket its run
// begins through at 4, by way of numbers above them all, so that no move overwrites one still to
// be made; the run groups stay at 6 to 8, and every other descriptor (the spawner's socket and
// views, the other inits' sockets) is closed.
void keep_for_set_up(int proc, int start) {
    const int moved_proc = ::fcntl(proc, F_DUPFD_CLOEXEC, 64);
    const int moved_start = ::fcntl(start, F_DUPFD_CLOEXEC, 64);
    for (int descriptor = cases::run_init::spawner_proc_descriptor;
         descriptor < cases::run_init::descriptor_count; ++descriptor) {
        if (!is_given_group(descriptor)) {
            ::close(descriptor);
        }
    }
    ::dup2(moved_proc, cases::run_init::spawner_proc_descriptor);
    ::dup2(moved_start, cases::run_init::start_descriptor);
    ::syscall(SYS_close_range, cases::run_init::descriptor_count, ~0U, 0);
}

// Moves `received` to 0, 1, 2, 4 and 5 by way of numbers above them all, and closes where they
// came (one may lie where a run group would, had the runner any: it would pass for one) and the
// socket the run began through.
void take_run_descriptors(const int (&received)[cases::run_init::request_descriptor_count]) {
    int moved[cases::run_init::request_descriptor_count];
    for (int index = 0; index < cases::run_init::request_descriptor_count; ++index) {
        moved[index] = ::fcntl(received[index], F_DUPFD_CLOEXEC, 64);
    }
    for (const int descriptor : received) {
        ::close(descriptor);
    }
    for (int index = 0; index < cases::run_init::request_descriptor_count; ++index) {
        ::dup2(moved[index], cases::run_init::request_targets[index]);
    }
    ::syscall(SYS_close_range, cases::run_init::descriptor_count, ~0U, 0);
}

// An init forked by the spawner, `made_for` a plan: it is set up at once, then waits until the
// spawner begins its run, with the run's plan (one of the same set-up) and descriptors, or until
// the spawner is gone. Until then it is in none of the run groups and has no way to the runner.
[[noreturn]] void set_up_then_run(const cases::RunPlan& made_for,
                                  std::optional<cases::ViewFailure> prepared, int proc,
                                  int start) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::prctl(PR_SET_NAME, "run-idle");
    keep_for_set_up(proc, start);
    const SetUp made = set_up(made_for, std::move(prepared));
    static char plan_text[1 << 20];
    int received[cases::run_init::request_descriptor_count];
    bool complete = false;
    const ::ssize_t got = cases::descriptor_message::receive(
        cases::run_init::start_descriptor, plan_text, sizeof plan_text, received,
        cases::run_init::request_descriptor_count, complete);
    if (got <= 0 || !complete) {
        ::_exit(0); // the spawner discarded it, or ended
    }
    take_run_descriptors(received);
    ::prctl(PR_SET_NAME, "run-init");
    const auto plan = cases::decode_plan({plan_text, static_cast<std::size_t>(got)});
    if (!plan) {
        fail(Step::plan, EINVAL);
    }
    ::_exit(run_as_init(*plan, made));
}

// An init forked ahead of its run (set_up_then_run), as the spawner holds it.
struct ForkedInit {
    std::string set_up; // set_up_of the plan it was made for
    pid_t pid = 0;
    int pidfd = -1;
    int start = -1; // the socket its run begins through
};

// Forks an init for `plan` from its prepared view, in fresh user, PID, mount, IPC and UTS
// namespaces; none with errno set where the kernel refuses.
std::optional<ForkedInit> fork_init(const cases::RunPlan& plan, cases::PreparedViews& views,
                                    int views_error) {
    std::optional<cases::ViewFailure> prepared;
    if (views_error != 0) {
        prepared = cases::ViewFailure{cases::ViewStep::Kind::private_mounts, views_error};
    } else if (plan.isolated) {
        prepared = views.enter(plan.view.prepared);
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::nullopt;
    }
    int pidfd = -1;
    clone_args arguments{};
    arguments.flags = CLONE_PIDFD | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWIPC |
                      CLONE_NEWUTS;
    arguments.pidfd = reinterpret_cast<std::uint64_t>(&pidfd);
    arguments.exit_signal = SIGCHLD;
    const long init = ::syscall(SYS_clone3, &arguments, sizeof arguments);
    if (init == 0) {
        set_up_then_run(plan, std::move(prepared), views.writable_proc(), ends[1]);
    }
    const int error = errno;
    ::close(ends[1]);
    if (init < 0) {
        ::close(ends[0]);
        errno = error;
        return std::nullopt;
    }
    return ForkedInit{set_up_of(plan), static_cast<pid_t>(init), pidfd, ends[0]};
}

// Kills an init whose run never began; it is reaped with the others.
void discard(const ForkedInit& init) {
    ::syscall(SYS_pidfd_send_signal, init.pidfd, SIGKILL, nullptr, 0);
    ::close(init.pidfd);
    ::close(init.start);
}

void reply(pid_t init, int pidfd, int error) {
    const cases::run_init::Started started{init, error};
    cases::descriptor_message::send(cases::run_init::spawner_descriptor, &started, sizeof started,
                                    &pidfd, pidfd >= 0 ? 1 : 0);
}

// The runner's spawner: started once per runner in a user and a network namespace of its own, it
// starts each run's init on request, in fresh user, PID, mount, IPC and UTS namespaces: nothing of
// one run (a key in its user keyring) meets the next. The init is forked from this small process,
// so that its command is too; no exec per run. It is forked in the run's prepared view, which it
// copies as its mount namespace: the view is built once per runner, not for every run.
// Each init is forked and set up ahead of its run, while the runner's last run runs and is judged:
// a run's start is a message to an init that waits for it, and the command's fork and exec. The
// next run is taken to have a set-up like the last's, or like the one before (a model and a
// solution in turn); an init made for another is discarded.
int serve_runs() {
    note_given_groups();
    // Its network namespace serves every run of the runner (one of their own costs a run a
    // millisecond and more): nothing of a run but a connection in TIME_WAIT outlives it there.
    // Bounded once; where the kernel keeps the TCP settings, the runs' IPC bounds say so.
    if (!bring_up_loopback()) {
        return 1;
    }
    cases::bound_network_memory();
    cases::PreparedViews views;
    const int views_error = views.start(cases::run_init::descriptor_count) ? 0 : errno;
    if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS) {
        spawner_keyring_error = errno;
    }
    filter_error = cases::refuse_unbounded_memory() ? 0 : errno;
    static char plan_text[1 << 20];
    std::vector<ForkedInit> ahead; // for the last set-ups, the oldest first
    constexpr std::size_t most_ahead = 2; // each holds its namespaces and mounts meanwhile
    for (;;) {
        int descriptors[cases::run_init::request_descriptor_count];
        bool complete = false;
        const ::ssize_t got = cases::descriptor_message::receive(
            cases::run_init::spawner_descriptor, plan_text, sizeof plan_text, descriptors,
            cases::run_init::request_descriptor_count, complete);
        if (got <= 0) {
            // The runner is gone: the inits made ahead are killed, not waited for as such, and
            // every init is reaped before the spawner ends. Left to the system, a process that
            // has ended is reaped by whatever the machine's first process is, which may do so
            // late (a container's here left dozens for a while): each stays a zombie until then,
            // holding its process id and its credentials (with their keyrings, of which the
            // caller's user may hold only so many).
            for (const ForkedInit& init : ahead) {
                discard(init);
            }
            while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
            }
            return 0;
        }
        const auto plan = cases::decode_plan({plan_text, static_cast<std::size_t>(got)});
        if (!complete || !plan) {
            if (complete) {
                for (const int descriptor : descriptors) {
                    ::close(descriptor);
                }
            }
            reply(0, -1, EINVAL);
            continue;
        }
        // The last run's init and those discarded, reaped: each counts as a process until then.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const std::string wanted = set_up_of(*plan);
        std::optional<ForkedInit> init;
        const auto made = std::find_if(ahead.begin(), ahead.end(), [&](const ForkedInit& init) {
            return init.set_up == wanted;
        });
        if (made != ahead.end()) {
            init = *made;
            ahead.erase(made);
        } else {
            init = fork_init(*plan, views, views_error);
        }
        int error = init ? 0 : errno;
        if (init && cases::descriptor_message::send(init->start, plan_text,
                                                    static_cast<std::size_t>(got), descriptors,
                                                    std::size(descriptors)) != got) {
            error = errno;
            discard(*init);
            init.reset();
        }
        for (const int descriptor : descriptors) {
            ::close(descriptor);
        }
        reply(init ? init->pid : 0, init ? init->pidfd : -1, error);
        if (init) {
            ::close(init->pidfd);
            ::close(init->start);
        }
        // The next run's init, made now. A probe of the set-up alone has no next run, nor has a
        // runner's last: one made for it would only be killed at the runner's end, which would
        // wait for its teardown.
        if (!plan->command.empty() && !plan->last) {
            if (auto next = fork_init(*plan, views, views_error)) {
                ahead.push_back(std::move(*next));
            }
            if (ahead.size() > most_ahead) {
                discard(ahead.front());
                ahead.erase(ahead.begin());
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "spawner") == 0) {
        return serve_runs();
    }
    const auto plan = cases::decode_plan(read_plan());
    if (!plan) {
        fail(Step::plan, EINVAL);
    }
    note_given_groups();
    return run_as_init(*plan, set_up(*plan, std::nullopt));
}
