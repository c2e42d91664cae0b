// The process runner on Linux. Each run starts as its own init (run_init_linux.cpp) in fresh user, PID,
// mount, network, IPC and UTS namespaces, which sets up the run's view and starts the command;
// the runner waits on the init's pidfd, and while the run goes it sums every process of the run
// from the run's own /proc for the CPU and memory limits. Where namespaces cannot be had, the
// same init runs without them, in the caller's view, and only its process group is watched. How
// the init is started is run_spawner_linux.cpp's.
#include "case_files/regular_file_posix.hpp"
#include "failure.hpp"
#include "grading/command_path_posix.hpp"
#include "grading/interrupts.hpp"
#include "grading/isolation_report.hpp"
#include "grading/process_figures.hpp"
#include "grading/process_runner.hpp"
#include "grading/run_captures_linux.hpp"
#include "grading/run_groups_linux.hpp"
#include "grading/run_init_image.hpp"
#include "grading/run_init_protocol.hpp"
#include "grading/run_plan.hpp"
#include "grading/run_processes_linux.hpp"
#include "grading/run_spawner_linux.hpp"
#include "grading/run_view_lookup_linux.hpp"
#include "grading/run_watch.hpp"
#include "grading/verdict.hpp"
#include "system/descriptor_posix.hpp"
#include "system/system_reason.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace cases {

namespace {

constexpr std::chrono::milliseconds watch_interval{5};
// From the start of one look at the run's processes to the next, this many times the look's own
// length, from the watch interval up to the longest gap, after which a limit is seen soon however
// loaded the machine.
constexpr int look_spacing = 5;
constexpr std::chrono::milliseconds longest_look_gap{100};
// How long an init that was asked to end its run may take before it is killed itself.
constexpr std::chrono::seconds end_allowance{2};

struct Pipe {
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw Failure("cannot make a pipe: " + system_reason(errno));
        }
        read = Descriptor(ends[0]);
        write = Descriptor(ends[1]);
    }
    Descriptor read;
    Descriptor write;
};

Descriptor open_or_fail(const std::filesystem::path& path, int flags, const char* what) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw Failure(std::string("cannot open ") + what + " " + path.string() + ": " +
                      system_reason(errno));
    }
    return Descriptor(descriptor);
}

void write_all(int descriptor, const char* bytes, std::size_t size, const char* what) {
    while (size > 0) {
        const ::ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw Failure(std::string("cannot write ") + what + ": " + system_reason(errno));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// A sealed file in memory with `bytes`, read from its start: what the run reads holds no path.
Descriptor sealed_memory_file(const char* name, std::string_view bytes, const char* what) {
    Descriptor file(::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (file.get() < 0) {
        throw Failure(std::string("cannot make ") + what + ": " + system_reason(errno));
    }
    write_all(file.get(), bytes.data(), bytes.size(), what);
    if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) !=
            0 ||
        ::lseek(file.get(), 0, SEEK_SET) != 0) {
        throw Failure(std::string("cannot make ") + what + ": " + system_reason(errno));
    }
    return file;
}

// The case input as the run gets it: a read-only copy in memory, so that the descriptor names
// neither the case file nor its folder.
Descriptor input_copy(const std::filesystem::path& path) {
    // Opened without waiting and judged on the open descriptor, so that only a regular file ever
    // reaches the solution.
    const Descriptor input(open_regular_file(path, path.filename().string()).descriptor);
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ::ssize_t got = ::read(input.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw Failure(path.filename().string() + ": cannot read: " + system_reason(errno));
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    const Descriptor copy = sealed_memory_file("case input", bytes, "the input copy");
    const std::string self = "/proc/self/fd/" + std::to_string(copy.get());
    return open_or_fail(self, O_RDONLY, "the input copy");
}

std::uint64_t own_hard_limit(int resource) {
    rlimit own{};
    if (::getrlimit(resource, &own) != 0 || own.rlim_max == RLIM_INFINITY) {
        return unlimited;
    }
    return static_cast<std::uint64_t>(own.rlim_max);
}

OwnLimits own_limits() {
    return {own_hard_limit(RLIMIT_CPU), own_hard_limit(RLIMIT_AS), own_hard_limit(RLIMIT_FSIZE),
            own_hard_limit(RLIMIT_NPROC), own_hard_limit(RLIMIT_NOFILE),
            own_hard_limit(RLIMIT_STACK)};
}

// The init as a program in memory, made once per process and shared by its runners.
int init_program() {
    static const int program = [] {
        const ProgramImage image = run_init_image();
        Descriptor file = sealed_memory_file(
            "run-init", {reinterpret_cast<const char*>(image.bytes), image.size}, "the run's init");
        return file.release(); // kept open for the life of the process
    }();
    return program;
}

std::string step_name(run_init::Step step) {
    switch (step) {
    case run_init::Step::plan:
        return "reading its plan";
    case run_init::Step::session:
        return "starting a session of its own";
    case run_init::Step::user_map:
        return "mapping its user";
    case run_init::Step::groups:
        return "entering its control groups";
    case run_init::Step::private_mounts:
        return "making its mounts private";
    case run_init::Step::hide:
        return "covering the case files";
    case run_init::Step::read_only:
        return "making the system read-only";
    case run_init::Step::private_folders:
        return "mounting its private folders";
    case run_init::Step::working_folder:
        return "showing its folder through a private layer";
    case run_init::Step::view:
        return "building its root";
    case run_init::Step::proc:
        return "mounting its /proc";
    case run_init::Step::keyring:
        return "joining a session keyring of its own";
    case run_init::Step::nested_namespaces:
        return "forbidding user namespaces inside it";
    case run_init::Step::loopback:
        return "bringing up its loopback";
    default:
        return "starting";
    }
}

bool works_in_working_folder(bool isolated, const RunRequest& request) {
    return !isolated || request.caller_folder.empty();
}

void stop_if_asked() {
    if (interrupting_signal() != 0) {
        throw Failure("interrupted by " + signal_name(interrupting_signal()));
    }
}

class PosixRunner final : public ProcessRunner {
public:
    // The kernel exempts root's processes from the per-user process limit, in any namespace: a
    // root grader's isolated runs are counted in a pids group instead.
    PosixRunner(bool isolated, const GroupPlaces& places)
        : isolated_(isolated),
          groups_(RunGroups::make(system_group_tree(), places, isolated && ::geteuid() == 0)) {
        if (isolated_) {
            spawner_ = std::make_unique<Spawner>(init_program(), group_descriptors());
        }
    }

    const RunGroups& groups() const { return *groups_; }

    void pass_variable(std::string variable) { passed_.push_back(std::move(variable)); }

    // The set-up of an isolated run alone, for the probe: the failed step, if any.
    std::optional<std::string> try_set_up() {
        RunPlan plan;
        plan.isolated = true;
        std::error_code error;
        plan.working_folder = std::filesystem::current_path(error).string();
        if (error) {
            plan.working_folder = "/";
        }
        plan.view = views_.look_up(plan.working_folder, {}, {}, 1 << 20);
        const Descriptor nothing = open_or_fail("/dev/null", O_RDWR, "/dev/null");
        Pipe report;
        const Pipe control;
        const StartedInit init =
            spawner_->start(encode_plan(plan), {nothing.get(), nothing.get(), nothing.get(),
                                                report.write.get(), control.read.get()});
        report.write.close();
        run_init::Record record;
        if (::read(report.read.get(), &record, sizeof record) != static_cast<::ssize_t>(sizeof record)) {
            return "their init did not report";
        }
        if (record.kind == run_init::RecordKind::failed) {
            return record.step == run_init::Step::nested_namespaces
                       ? nested_namespaces_refused(record.error)
                       : step_name(record.step) + ": " + system_reason(record.error);
        }
        if (record.unbounded_error != 0) {
            memory_unbounded_ = "its IPC and network settings cannot be set: " +
                                system_reason(record.unbounded_error);
        }
        return std::nullopt;
    }

    // After try_set_up: why the runs' memory outside their processes is not bounded, if it is not.
    const std::string& memory_unbounded() const { return memory_unbounded_; }

    RunReport run(const RunRequest& request) override {
        const KernelLimits limits = kernel_limits(request.limits);
        if (const auto message = limits_beyond_own(limits, own_limits(), isolated_)) {
            throw Failure(*message);
        }
        RunPlan plan;
        plan.isolated = isolated_;
        // An isolated run starts in the caller's folder behind a private layer; a run without
        // isolation would write into the caller's folder itself, so it starts in its own working
        // folder, with the command's paths taken from the caller's.
        const bool from_caller_folder = !uses_working_folder(request);
        plan.working_folder = std::filesystem::absolute(from_caller_folder ? request.caller_folder
                                                                           : request.working_folder)
                                  .string();
        plan.limits = limits;
        plan.shared_memory_bytes = request.limits.memory_bytes;
        plan.last = std::exchange(last_, false);
        plan.environment = judge_environment(plan.working_folder, passed_);
        plan.command = resolved_command(request.command);
        if (!isolated_) {
            plan.command = arguments_from(request.caller_folder, std::move(plan.command));
        } else {
            plan.view = views_.look_up(plan.working_folder, request.hidden, plan.command,
                                       request.limits.memory_bytes);
        }

        const Descriptor input = input_copy(request.input);
        RunCaptures captures(request.output, request.limits.output_bytes);
        Pipe report_pipe;
        Pipe control_pipe;
        std::optional<StartedInit> init;
        await_ending();
        groups_->start_run(request.limits.processes, request.limits.memory_bytes);
        if (isolated_) {
            init = spawner_->start(encode_plan(plan),
                                   {input.get(), captures.output_end(), captures.error_end(),
                                    report_pipe.write.get(), control_pipe.read.get()});
        } else {
            const Descriptor plan_file = sealed_memory_file("plan", encode_plan(plan), "the plan");
            const GroupDescriptors groups = group_descriptors();
            init = start_plain_init(init_program(),
                                    {input.get(), captures.output_end(), captures.error_end(),
                                     plan_file.get(), report_pipe.write.get(),
                                     control_pipe.read.get(), groups[0], groups[1], groups[2]});
            if (!init) {
                throw Failure("cannot start " + request.command.front() + ": " +
                              system_reason(errno));
            }
        }
        report_pipe.write.close();
        control_pipe.read.close();
        captures.close_run_ends();
        RunReport report = watch(*init, report_pipe.read, control_pipe.write, captures, request);
        if (isolated_) {
            ending_ = std::move(init);
        }
        report.error_size = captures.error_size();
        report.error_start = captures.error_start();
        return report;
    }

    bool uses_working_folder(const RunRequest& request) const override {
        return works_in_working_folder(isolated_, request);
    }

    void stop_if_interrupted() override { stop_if_asked(); }

    void next_run_is_last() override { last_ = true; }

    void end_runs() override {
        if (spawner_) {
            spawner_->end_requests();
        }
    }

private:
    // Follows the run from its start to the init's end, and states what the run did.
    RunReport watch(const StartedInit& init, Descriptor& report_read, Descriptor& control_write,
                    RunCaptures& captures, const RunRequest& request) {
        RunReport report;
        const auto start = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> end_asked;
        std::optional<run_init::Record> failed;
        std::optional<run_init::Record> ended;
        Descriptor proc;
        std::optional<int> group;
        WatchState state;
        // The first look a watch interval in, as the later ones: most runs end before it, and a
        // look at the start (on the run's first output) would cost each of them one.
        auto next_look = start + watch_interval;
        std::optional<ProportionalLook> proportional;
        bool interrupted = false;
        const auto ask_end = [&](RunStop stop) {
            if (!end_asked) {
                report.stop = stop;
                end_asked = std::chrono::steady_clock::now();
                const char byte = 0;
                [[maybe_unused]] const auto written = ::write(control_write.get(), &byte, 1);
            }
        };
        for (;;) {
            // The interrupt stays readable: once seen, it is no longer watched.
            pollfd watched[] = {{init.pidfd.get(), POLLIN, 0},
                                {report_read.get(), POLLIN, 0},
                                {interrupted ? -1 : interrupt_descriptor(), POLLIN, 0},
                                {captures.output_ready(), POLLIN, 0},
                                {captures.error_ready(), POLLIN, 0}};
            const int timeout = static_cast<int>(watch_interval.count());
            if (::poll(watched, 5, timeout) < 0 && errno != EINTR) {
                throw Failure("cannot watch the run: " + system_reason(errno));
            }
            if (watched[1].revents != 0) {
                run_init::Record record;
                const ::ssize_t got = ::read(report_read.get(), &record, sizeof record);
                if (got == static_cast<::ssize_t>(sizeof record)) {
                    if (record.kind == run_init::RecordKind::ready) {
                        open_run_proc(init.pid, proc, group, record);
                    } else if (record.kind == run_init::RecordKind::failed) {
                        failed = record;
                    } else {
                        ended = record;
                        if (isolated_) {
                            break; // all of the run is reaped: the init only exits now
                        }
                    }
                } else if (got <= 0) {
                    report_read.close();
                }
                continue; // the end of the init is read after its last record
            }
            if (watched[0].revents != 0) {
                break;
            }
            if ((watched[3].revents != 0 || watched[4].revents != 0) && captures.take()) {
                ask_end(RunStop::output);
            }
            const auto now = std::chrono::steady_clock::now();
            if (watched[2].revents != 0) {
                interrupted = true;
                ask_end(RunStop::none);
            }
            if (end_asked) {
                if (now - *end_asked > end_allowance) {
                    ::syscall(SYS_pidfd_send_signal, init.pidfd.get(), SIGKILL, nullptr, 0);
                }
                continue;
            }
            Look look;
            look.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
            // Output wakes the watch at any moment; the look at the figures keeps its pace.
            if (proc.get() >= 0 && now >= next_look) {
                const int init_pid = isolated_ ? 1 : init.pid;
                const ProcessesLook processes = look_at_processes(proc.get(), group, init_pid);
                look.processes_cpu = processes.cpu_time;
                look.processes_memory = charged_memory(processes.resident_bytes, proportional);
                // Shared pages may fit where their sum does not: the dear proportional look
                // comes where the charge would pass the limit, has drifted a step from the last,
                // or is a step below the sum; the next look then waits for five times its length.
                if (processes.processes > 1 &&
                    proportional_look_due(processes.resident_bytes, *look.processes_memory,
                                          proportional, request.limits.memory_bytes)) {
                    proportional = ProportionalLook{
                        look_at_proportional_sets(proc.get(), group, init_pid),
                        processes.resident_bytes};
                    look.processes_memory = charged_memory(processes.resident_bytes, proportional);
                }
                look.group_cpu = groups_->cpu_time();
                look.group_memory = groups_->memory_now();
                // A dear look (the machine's whole /proc, for a run without namespaces) leaves
                // the watch four times its length for taking the output: a long answer through
                // small pipes waits on every take.
                next_look = now + std::clamp<std::chrono::steady_clock::duration>(
                                      look_spacing * (std::chrono::steady_clock::now() - now),
                                      watch_interval, longest_look_gap);
            }
            watch_step(state, look, request.limits);
            if (state.stop != RunStop::none) {
                ask_end(state.stop);
            }
        }
        if (!ended || !isolated_) {
            reap(init);
        }
        if (!isolated_) {
            groups_->kill_left();
        }
        captures.take_rest();
        if (interrupted) {
            stop_if_interrupted();
        }
        if (failed) {
            throw Failure(failed->step == run_init::Step::exec ||
                                  failed->step == run_init::Step::start
                              ? "cannot run " + request.command.front() + ": " +
                                    system_reason(failed->error)
                              : "cannot isolate the run: " + step_name(failed->step) + ": " +
                                    system_reason(failed->error));
        }
        if (ended) {
            RunEnd end;
            end.reaped = std::chrono::microseconds(ended->cpu_microseconds);
            end.largest_resident_bytes = static_cast<std::uint64_t>(ended->peak_kib) * 1024;
            end.reaped_everything = isolated_;
            end.group_cpu = groups_->finish_run(isolated_);
            end.group_peak = groups_->memory_peak();
            end.memory_killed = groups_->memory_killed();
            watch_end(state, end);
        }
        report.cpu_time = state.cpu_time;
        report.peak_memory_bytes = state.peak_memory_bytes;
        if (report.stop == RunStop::none) {
            report.stop = state.stop; // a stop the end showed: the kernel's at the memory limit
        }
        if (report.stop != RunStop::none || !ended) {
            report.signalled = true;
            report.signal = SIGKILL;
        } else {
            const int status = ended->wait_status;
            report.signalled = WIFSIGNALED(status);
            report.signal = report.signalled ? WTERMSIG(status) : 0;
            report.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        }
        return report;
    }

    // The run's processes: its own /proc, reached through the init's root, or where the run has
    // no namespaces, the command's process group in the caller's /proc. A run that ends before
    // this look has its mounts torn down, and the path may then reach the empty folder below its
    // /proc: the prepared view keeps the machine's /proc elsewhere (run_view.hpp).
    void open_run_proc(pid_t init, Descriptor& proc, std::optional<int>& group,
                       const run_init::Record& ready) const {
        if (isolated_) {
            const std::string path = "/proc/" + std::to_string(init) + "/root/proc";
            proc = Descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        } else {
            proc = Descriptor(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            group = ready.command_pid;
        }
    }

    // Until the last isolated run's init is gone, where the run groups count memory. The init
    // reports the end of its run once every process of the run is reaped, but the kernel takes a
    // millisecond and more to tear down its namespaces before it is gone, and the files of its
    // private folders and its IPC are charged to the memory group until then: the runner judges
    // the run meanwhile, and the next run starts after it, so that they are not counted as the
    // next run's. Nothing else of the init is in the run groups (it forks the command into
    // them), and its teardown is not the next run's wait elsewhere.
    void await_ending() {
        if (ending_ && groups_->limits_memory()) {
            pollfd gone{ending_->pidfd.get(), POLLIN, 0};
            while (::poll(&gone, 1, -1) < 0 && errno == EINTR) {
            }
        }
        ending_.reset();
    }

    // The run groups' descriptors, as the init gets them from 6 on; -1 for each it has not.
    GroupDescriptors group_descriptors() const {
        GroupDescriptors descriptors = {-1, -1, -1};
        descriptors[0] = groups_->unified_folder();
        for (std::size_t index = 0; index < groups_->task_lists().size() && index < 2; ++index) {
            descriptors[index + 1] = groups_->task_lists()[index];
        }
        return descriptors;
    }

    bool isolated_;
    std::vector<std::string> passed_; // "NAME=VALUE" of the caller's, by --env
    std::string memory_unbounded_;
    std::unique_ptr<RunGroups> groups_;
    std::unique_ptr<Spawner> spawner_;
    ViewLookup views_;
    std::optional<StartedInit> ending_; // the last isolated run's init, see await_ending
    bool last_ = false;                 // the next run is the last, see next_run_is_last
};

// The runner whose set-up the probe tried, kept for the first isolated runner that the probing
// thread makes after it: a spawner and its run groups take some milliseconds to start and to end,
// a grading's fixed cost. Only that thread takes it, since its spawner ends with the thread that
// started it.
struct ProbedRunner {
    std::mutex guard;
    std::unique_ptr<PosixRunner> runner;
    std::thread::id prober;
};

ProbedRunner& probed() {
    // The tree first, so that it outlives the kept runner's groups, which end at the exit when
    // no runner took them.
    system_group_tree();
    static ProbedRunner kept;
    return kept;
}

void keep_probed(std::unique_ptr<PosixRunner> runner) {
    const std::lock_guard lock(probed().guard);
    probed().runner = std::move(runner);
    probed().prober = std::this_thread::get_id();
}

std::unique_ptr<PosixRunner> take_probed() {
    const std::lock_guard lock(probed().guard);
    if (probed().prober != std::this_thread::get_id()) {
        return nullptr;
    }
    return std::move(probed().runner);
}

} // namespace

void require_own_limits(const RunLimits& limits) {
    if (const auto message = limits_beyond_own(kernel_limits(limits), own_limits(), false)) {
        throw Failure(*message);
    }
}

IsolationSupport probe_isolation() {
    const GroupPlaces places = own_group_places();
    std::optional<std::string> failed;
    IsolationSupport support;
    std::string processes_missing;
    std::string cpu_missing;
    bool memory_counted = false;
    try {
        auto runner = std::make_unique<PosixRunner>(true, places);
        failed = runner->try_set_up();
        processes_missing = runner->groups().missing_processes();
        cpu_missing = runner->groups().missing_cpu();
        memory_counted = runner->groups().limits_memory();
        support.memory_unbounded = runner->memory_unbounded();
        if (!failed) {
            keep_probed(std::move(runner));
        }
    } catch (const Failure& failure) {
        failed = failure.what();
    }
    if (failed) {
        const PosixRunner plain(false, places);
        processes_missing.clear();
        cpu_missing = plain.groups().missing_cpu();
        memory_counted = plain.groups().limits_memory();
    }
    support.available = !failed;
    support.missing = failed.value_or("");
    // Where runs are isolated, these hold on every machine that has the namespaces: the run has
    // no controlling terminal and a /dev without terminals, a root built from what it needs
    // (no second view of the cases, no socket or FIFO it does not name), a read-only /proc of
    // its own. A module that finds one of them missing on some machine says so here.
    support.terminal = {true, ""};
    support.answers = {true, ""};
    support.system = {true, ""};
    support.network = {true, ""};
    support.process_limit = {processes_missing.empty(),
                             processes_missing.empty()
                                 ? ""
                                 : "the kernel exempts root from it, and " + processes_missing +
                                       ": run as an ordinary user, or where a pids group can be "
                                       "had"};
    support.cpu = {cpu_missing.empty(),
                   cpu_missing.empty()
                       ? ""
                       : "the CPU time of children that the kernel reaps at once is not counted (" +
                             cpu_missing +
                             "; a control group of its own counts it: run under systemd-run "
                             "--user --scope -p Delegate=yes, or as root)"};
    support.memory = {memory_counted,
                      memory_counted ? ""
                      : support.memory_unbounded.empty()
                          ? "no memory control group can be had here: shared memory, socket "
                            "queues and files in the private folders are bounded kind by kind, "
                            "not counted"
                          : "a run's shared memory and queues are not bounded (" +
                                support.memory_unbounded + ")"};
    return support;
}

std::unique_ptr<ProcessRunner> make_posix_runner(const IsolationSupport& support,
                                                 const std::vector<std::string>& passed) {
    std::unique_ptr<PosixRunner> runner = support.available ? take_probed() : nullptr;
    if (!runner) {
        runner = std::make_unique<PosixRunner>(support.available, own_group_places());
    }
    for (const std::string& name : passed) {
        if (const char* value = std::getenv(name.c_str())) {
            runner->pass_variable(name + "=" + value);
        }
    }
    return runner;
}

namespace {

// The runners made on first use by this thread, ended with it (before the kernel ends the thread
// and, with it, their spawners): a spawner that ends with its thread instead of at the end of its
// requests cannot reap its inits, which would be left to the machine's first process, which may
// reap them late.
class MadeOnFirstUse {
public:
    MadeOnFirstUse() = default;
    MadeOnFirstUse(const MadeOnFirstUse&) = delete;
    MadeOnFirstUse& operator=(const MadeOnFirstUse&) = delete;
    ~MadeOnFirstUse() {
        for (const auto& made : made_) {
            if (const auto runner = made.lock()) {
                runner->reset();
            }
        }
    }

    void add(const std::shared_ptr<std::unique_ptr<ProcessRunner>>& runner) {
        made_.push_back(runner);
    }

private:
    std::vector<std::weak_ptr<std::unique_ptr<ProcessRunner>>> made_;
};

thread_local MadeOnFirstUse made_on_first_use;

} // namespace

std::unique_ptr<ProcessRunner> make_posix_runner_on_first_use(
    const IsolationSupport& support, const std::vector<std::string>& passed) {
    // Made by the thread that first runs it, so that the runners of several workers start their
    // spawners and make their groups at once, each in its worker, rather than one after another
    // before the first run; and ended by that thread's end, if not before.
    class OnFirstUse final : public ProcessRunner {
    public:
        OnFirstUse(const IsolationSupport& support, const std::vector<std::string>& passed)
            : support_(support), passed_(passed) {}

        RunReport run(const RunRequest& request) override {
            if (!*made_) {
                *made_ = make_posix_runner(support_, passed_);
                made_on_first_use.add(made_);
                if (last_) {
                    (*made_)->next_run_is_last();
                }
            }
            return (*made_)->run(request);
        }

        bool uses_working_folder(const RunRequest& request) const override {
            return works_in_working_folder(support_.available, request);
        }

        void stop_if_interrupted() override { stop_if_asked(); }

        void next_run_is_last() override {
            if (*made_) {
                (*made_)->next_run_is_last();
            } else {
                last_ = true;
            }
        }

        void end_runs() override {
            if (*made_) {
                (*made_)->end_runs();
            }
        }

    private:
        IsolationSupport support_;
        std::vector<std::string> passed_;
        bool last_ = false; // told before it was made
        std::shared_ptr<std::unique_ptr<ProcessRunner>> made_ =
            std::make_shared<std::unique_ptr<ProcessRunner>>();
    };
    return std::make_unique<OnFirstUse>(support, passed);
}

std::vector<std::unique_ptr<ProcessRunner>> make_posix_runners(
    const IsolationSupport& support, const std::vector<std::string>& passed, unsigned jobs) {
    std::vector<std::unique_ptr<ProcessRunner>> runners;
    runners.push_back(make_posix_runner(support, passed));
    for (unsigned job = 1; job < jobs; ++job) {
        runners.push_back(make_posix_runner_on_first_use(support, passed));
    }
    return runners;
}

std::unique_ptr<ProcessRunner> make_posix_runner(const IsolationSupport& support,
                                                 const GroupPlaces& places) {
    return std::make_unique<PosixRunner>(support.available, places);
}

} // namespace cases
