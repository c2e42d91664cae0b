// The POSIX process runner: fork and exec in a process group of its own, limits from setrlimit,
// a watch of the leader's CPU time and resident set while it runs (Linux), and the whole group
// killed when the run ends or is stopped.
#include "failure.hpp"
#include "grading/process_runner.hpp"
#include "grading/verdict.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace cases {

namespace {

constexpr std::chrono::milliseconds watch_interval{5};

// The group of the run in progress, for the handler: an interrupted grader takes its run along,
// since the terminal's signals reach the grader's group and not the run's.
volatile std::sig_atomic_t running_group = 0;
volatile std::sig_atomic_t interrupting_signal = 0;

extern "C" void on_interrupt(int signal) {
    interrupting_signal = signal;
    if (running_group > 0) {
        ::killpg(static_cast<pid_t>(running_group), SIGKILL);
    }
}

// Signals that stop the grading, unless the caller ignores them (as nohup does SIGHUP).
void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
    // A closed report is a failed write to report, not a silent death that leaves the scratch
    // space behind; the solution gets SIGPIPE back at its default.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // An inherited SIG_IGN would let the kernel reap every run before its status is read.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
}

[[noreturn]] void fail_interrupted() {
    throw Failure("interrupted by " + signal_name(interrupting_signal));
}

std::string reason(int error) {
    return std::generic_category().message(error);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    ~Descriptor() { close(); }

    int get() const { return descriptor_; }
    void close() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }

private:
    int descriptor_;
};

Descriptor open_or_fail(const std::filesystem::path& path, int flags, const char* what) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw Failure(std::string("cannot open ") + what + " " + path.string() + ": " +
                      reason(errno));
    }
    return Descriptor(descriptor);
}

// The case input, opened without waiting (a FIFO without a writer would block the open) and
// judged on the open descriptor, so that only a regular file ever reaches the solution.
Descriptor open_input(const std::filesystem::path& path) {
    Descriptor input = open_or_fail(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, "the input");
    struct stat status {};
    if (::fstat(input.get(), &status) != 0) {
        throw Failure(path.filename().string() + ": cannot read: " + reason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw Failure(path.filename().string() + ": not a regular file");
    }
    const int flags = ::fcntl(input.get(), F_GETFL);
    if (flags < 0 || ::fcntl(input.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw Failure(path.filename().string() + ": cannot read: " + reason(errno));
    }
    return input;
}

rlim_t clamp_limit(std::uint64_t value) {
    return static_cast<rlim_t>(std::min<std::uint64_t>(value, RLIM_INFINITY - 1));
}

// The backstops that hold even when the watch misses a run or its children: the kernel's own
// CPU limit a second past the watched one, an address space with room for four times the memory
// limit, and the output cap.
struct ChildLimits {
    rlimit cpu;
    rlimit address_space;
    rlimit file_size;
};

// The program a bare name stands for, found as the shell finds it but from the grader's folder:
// the run's working folder is empty, and a relative entry of PATH (".", or an empty one) would
// otherwise be looked up there. None when no entry holds it; exec then reports why.
std::optional<std::filesystem::path> find_in_path(const std::string& name) {
    const char* const path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    std::string_view entries = path;
    for (;;) {
        const std::size_t colon = entries.find(':');
        const std::string_view entry = entries.substr(0, colon);
        std::error_code error;
        const std::filesystem::path candidate =
            std::filesystem::absolute(entry.empty() ? "." : std::filesystem::path(entry), error) /
            name;
        if (!error && std::filesystem::is_regular_file(candidate, error) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        entries.remove_prefix(colon + 1);
    }
}

// Where standard error goes: in memory where the system allows, so that a full disk under the
// scratch space cannot swallow the solution's own account of what went wrong; else `fallback`.
// The output cap holds for both.
Descriptor open_error_capture(const std::filesystem::path& fallback) {
#ifdef __linux__
    const int memory = ::memfd_create("standard error", MFD_CLOEXEC);
    if (memory >= 0) {
        return Descriptor(memory);
    }
#endif
    return open_or_fail(fallback, O_RDWR | O_CREAT | O_TRUNC, "the error capture");
}

void read_back_error(int capture, RunReport& report) {
    struct stat status {};
    if (::fstat(capture, &status) != 0) {
        throw Failure("cannot read the error capture: " + reason(errno));
    }
    report.error_size = static_cast<std::uint64_t>(status.st_size);
    report.error_start.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(report.error_size, kept_error_bytes)));
    std::size_t filled = 0;
    while (filled < report.error_start.size()) {
        const ::ssize_t got =
            ::pread(capture, report.error_start.data() + filled, report.error_start.size() - filled,
                    static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw Failure("cannot read the error capture: " + reason(errno));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    report.error_start.resize(filled);
}

struct LimitName {
    const char* what;
    const char* shell_option;
    const char* unit;
};

// `wanted` as soft and hard limit. A process cannot raise its hard limit: when the caller's own
// is lower, the run would silently get less than its limits promise, so the grading stops.
rlimit within_own(int resource, rlim_t wanted, LimitName name) {
    rlimit own{};
    if (::getrlimit(resource, &own) == 0 && own.rlim_max != RLIM_INFINITY &&
        own.rlim_max < wanted) {
        throw Failure(std::string("the hard ") + name.what + " limit (ulimit " + name.shell_option +
                      ") is " + std::to_string(own.rlim_max) + " " + name.unit + ", below the " +
                      std::to_string(wanted) + " " + name.unit + " a run needs; raise it");
    }
    return {wanted, wanted};
}

ChildLimits child_limits(const RunLimits& limits) {
    const auto cpu_seconds =
        static_cast<rlim_t>(std::chrono::ceil<std::chrono::seconds>(limits.cpu_time).count() + 1);
    const rlim_t address_space = clamp_limit(limits.memory_bytes * 4 + (std::uint64_t{1} << 30));
    // One byte of room, so that an output of exactly the cap is told from one cut at the cap.
    const rlim_t file_size = clamp_limit(limits.output_bytes + 1);
    rlimit cpu = within_own(RLIMIT_CPU, cpu_seconds + 1, {"CPU time", "-t", "s"});
    cpu.rlim_cur = cpu_seconds;
    return {cpu, within_own(RLIMIT_AS, address_space, {"address space", "-v", "bytes"}),
            within_own(RLIMIT_FSIZE, file_size, {"file size", "-f", "bytes"})};
}

// Runs in the forked child: only async-signal-safe calls until exec. A failure is written to
// `report` as the errno value, and the child exits.
[[noreturn]] void start_child(char* const* argv, const char* folder, int input, int output,
                              int error, int report, const ChildLimits& limits) {
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGXCPU, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(signal, SIG_DFL);
    }
    if (::dup2(input, 0) >= 0 && ::dup2(output, 1) >= 0 && ::dup2(error, 2) >= 0 &&
        ::chdir(folder) == 0 && ::setrlimit(RLIMIT_CPU, &limits.cpu) == 0 &&
        ::setrlimit(RLIMIT_AS, &limits.address_space) == 0 &&
        ::setrlimit(RLIMIT_FSIZE, &limits.file_size) == 0) {
        ::execvp(argv[0], argv);
    }
    const int failure = errno;
    [[maybe_unused]] const auto written = ::write(report, &failure, sizeof failure);
    ::_exit(127);
}

struct Sample {
    std::chrono::microseconds cpu_time;
    std::uint64_t resident_bytes;
};

// What the kernel says of a running process; none where /proc is not Linux's.
std::optional<Sample> sample(pid_t process) {
#ifdef __linux__
    const std::string folder = "/proc/" + std::to_string(process);
    std::ifstream stat(folder + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    // After the name: state, then fields 4 to 13, then utime, stime, cutime, cstime.
    std::istringstream fields(text.substr(name_end + 2));
    std::string skipped;
    for (int field = 3; field <= 13; ++field) {
        fields >> skipped;
    }
    long long ticks[4] = {};
    for (long long& value : ticks) {
        fields >> value;
    }
    std::ifstream statm(folder + "/statm");
    unsigned long long size_pages = 0;
    unsigned long long resident_pages = 0;
    statm >> size_pages >> resident_pages;
    if (!fields || !statm) {
        return std::nullopt;
    }
    static const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    static const long page_size = ::sysconf(_SC_PAGESIZE);
    const long long all_ticks = ticks[0] + ticks[1] + ticks[2] + ticks[3];
    return Sample{std::chrono::microseconds(all_ticks * 1'000'000 / ticks_per_second),
                  resident_pages * static_cast<unsigned long long>(page_size)};
#else
    static_cast<void>(process);
    return std::nullopt;
#endif
}

std::chrono::microseconds to_duration(const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
}

class PosixRunner final : public ProcessRunner {
public:
    RunReport run(const RunRequest& request) override {
        const ChildLimits limits = child_limits(request.limits);
        const Descriptor input = open_input(request.input);
        const Descriptor output =
            open_or_fail(request.output, O_WRONLY | O_CREAT | O_TRUNC, "the output capture");
        const Descriptor error = open_error_capture(request.error);
        int report_pipe[2];
        if (::pipe(report_pipe) != 0) {
            throw Failure("cannot make a pipe: " + reason(errno));
        }
        Descriptor report_read(report_pipe[0]);
        Descriptor report_write(report_pipe[1]);
        // Closed by a successful exec, so that the read below sees the end of the pipe.
        if (::fcntl(report_read.get(), F_SETFD, FD_CLOEXEC) != 0 ||
            ::fcntl(report_write.get(), F_SETFD, FD_CLOEXEC) != 0) {
            throw Failure("cannot make a pipe: " + reason(errno));
        }

        std::vector<std::string> words = request.command;
        // A path is taken from the grader's folder, not from the run's working folder.
        if (words.front().find('/') != std::string::npos) {
            words.front() = std::filesystem::absolute(words.front()).string();
        } else if (const auto found = find_in_path(words.front())) {
            words.front() = found->string();
        }
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const std::string folder = request.working_folder.string();

        const pid_t child = ::fork();
        if (child < 0) {
            throw Failure("cannot start " + request.command.front() + ": " + reason(errno));
        }
        if (child == 0) {
            start_child(argv.data(), folder.c_str(), input.get(), output.get(), error.get(),
                        report_write.get(), limits);
        }
        // Also here, so that the group exists before anything is sent to it.
        ::setpgid(child, child);
        running_group = child;
        report_write.close();
        int start_error = 0;
        ssize_t got = 0;
        do {
            got = ::read(report_read.get(), &start_error, sizeof start_error);
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            ::waitpid(child, nullptr, 0);
            running_group = 0;
            throw Failure("cannot run " + request.command.front() + ": " + reason(start_error));
        }
        RunReport report = watch(child, request.limits);
        read_back_error(error.get(), report);
        return report;
    }

    void stop_if_interrupted() override {
        if (interrupting_signal != 0) {
            fail_interrupted();
        }
    }

private:
    static RunReport watch(pid_t child, const RunLimits& limits) {
        RunReport report;
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t peak_seen = 0;
        for (;;) {
            siginfo_t info{};
            // Not reaped yet: the group keeps its number until it is killed below.
            if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) ==
                    0 &&
                info.si_pid == child) {
                break;
            }
            if (interrupting_signal != 0) {
                break;
            }
            if (std::chrono::steady_clock::now() - start > limits.wall_time) {
                report.stop = RunStop::wall_time;
                break;
            }
            if (const auto now = sample(child)) {
                peak_seen = std::max(peak_seen, now->resident_bytes);
                if (now->resident_bytes > limits.memory_bytes) {
                    report.stop = RunStop::memory;
                    break;
                }
                if (now->cpu_time > limits.cpu_time) {
                    report.stop = RunStop::cpu_time;
                    break;
                }
            }
            std::this_thread::sleep_for(watch_interval);
        }
        // The leader too, in case it left the group.
        ::killpg(child, SIGKILL);
        ::kill(child, SIGKILL);
        int status = 0;
        rusage usage{};
        while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        running_group = 0;
        if (interrupting_signal != 0) {
            fail_interrupted();
        }
        report.signalled = WIFSIGNALED(status);
        report.signal = report.signalled ? WTERMSIG(status) : 0;
        report.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        report.cpu_time = to_duration(usage.ru_utime) + to_duration(usage.ru_stime);
#ifdef __APPLE__
        const std::uint64_t peak_reported = static_cast<std::uint64_t>(usage.ru_maxrss);
#else
        const std::uint64_t peak_reported = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
#endif
        report.peak_memory_bytes = std::max(peak_seen, peak_reported);
        return report;
    }
};

} // namespace

std::unique_ptr<ProcessRunner> make_posix_runner() {
    catch_interrupts();
    return std::make_unique<PosixRunner>();
}

} // namespace cases
