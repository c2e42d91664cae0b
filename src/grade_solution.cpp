// grade-solution: runs a solution on every case of a folder under time, memory and output limits,
// and reports a verdict per case and a summary.
#include <cstdio>

#ifdef _WIN32

int main() {
    std::fputs("grade-solution: grading is not available on Windows\n", stderr);
    return 2;
}

#else

#include "failure.hpp"
#include "grading/grader.hpp"
#include "grading/interrupts.hpp"
#include "output/signal_rollback.hpp"

#include <cerrno>
#include <charconv>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* usage =
    "Usage: grade-solution [--cases FOLDER] [--time-limit SECONDS] [--memory-limit MIB]\n"
    "                      [--process-limit N] [--require-isolation] [--] COMMAND [ARGUMENT...]\n"
    "Runs COMMAND on every case .N.in of FOLDER (default: the current folder), in ascending N,\n"
    "and compares its output with .N.out token by token. Limits of a run as a whole: CPU time\n"
    "in seconds (default 2), peak resident memory in MiB (default 256), processes and threads\n"
    "(default 64), output 64 MiB. Each run is isolated where the system allows: it cannot see\n"
    "the case files, writes only into its working folder and /tmp, and has no network; where it\n"
    "cannot be, one line says so, and --require-isolation makes that an error.\n"
    "Exit status: 0 if every case is accepted, 1 if any is not, 2 on a usage error, a folder\n"
    "without cases, or a failure of the grader itself.\n";

constexpr std::chrono::microseconds longest_time_limit = std::chrono::hours(1);
constexpr std::uint64_t largest_memory_limit_mib = std::uint64_t{1} << 20;
constexpr std::uint64_t largest_process_limit = std::uint64_t{1} << 16;

int usage_error(const std::string& what) {
    std::fprintf(stderr, "grade-solution: %s\n%s", what.c_str(), usage);
    return 2;
}

// "2", "0.3", "1.25": seconds with at most six decimals.
std::optional<std::chrono::microseconds> parse_seconds(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
    if (whole.empty() || fraction.size() > 6 ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    fraction.resize(6, '0');
    long long seconds = 0;
    long long micros = 0;
    const auto parsed_whole = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    const auto parsed_fraction =
        std::from_chars(fraction.data(), fraction.data() + fraction.size(), micros);
    if (parsed_whole.ec != std::errc() || parsed_whole.ptr != whole.data() + whole.size() ||
        parsed_fraction.ec != std::errc() ||
        parsed_fraction.ptr != fraction.data() + fraction.size() || seconds < 0 || micros < 0 ||
        seconds > longest_time_limit.count() / 1'000'000) {
        return std::nullopt;
    }
    const std::chrono::microseconds limit(seconds * 1'000'000 + micros);
    if (limit <= std::chrono::microseconds(0) || limit > longest_time_limit) {
        return std::nullopt;
    }
    return limit;
}

// A whole number from 1 to `largest`.
std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t largest) {
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || value == 0 ||
        value > largest) {
        return std::nullopt;
    }
    return value;
}

void write_line(const std::string& line) {
    if (std::fputs(line.c_str(), stdout) < 0 || std::fputc('\n', stdout) == EOF ||
        std::fflush(stdout) != 0) {
        throw cases::Failure("cannot write the report: " + std::generic_category().message(errno));
    }
}

// The usage or the version on standard output; the exit status.
int write_text(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "grade-solution: cannot write the report: %s\n",
                     std::generic_category().message(errno).c_str());
        return 2;
    }
    return 0;
}

std::filesystem::path scratch_parent() {
    std::error_code error;
    const auto parent = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : parent;
}

} // namespace

int main(int argc, char** argv) {
    cases::ignore_file_size_signal(); // the runner puts it back to its default for the solution
    cases::GradingSettings settings;
    bool require_isolation = false;
    int index = 1;
    for (; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--") {
            ++index;
            break;
        }
        if (argument == "--help" || argument == "-h") {
            return write_text(usage);
        }
        if (argument == "--version") {
            return write_text("grade-solution " CASES_VERSION "\n");
        }
        if (argument == "--require-isolation") {
            require_isolation = true;
            continue;
        }
        if (argument == "--cases" || argument == "--time-limit" || argument == "--memory-limit" ||
            argument == "--process-limit") {
            if (index + 1 == argc) {
                return usage_error(std::string(argument) + " needs a value");
            }
            const std::string_view value = argv[++index];
            if (argument == "--cases") {
                settings.cases_folder = std::string(value);
            } else if (argument == "--time-limit") {
                const auto limit = parse_seconds(value);
                if (!limit) {
                    return usage_error("--time-limit takes seconds above 0 up to 3600, not " +
                                       std::string(value));
                }
                settings.time_limit = *limit;
            } else if (argument == "--memory-limit") {
                const auto limit = parse_count(value, largest_memory_limit_mib);
                if (!limit) {
                    return usage_error("--memory-limit takes MiB from 1 to " +
                                       std::to_string(largest_memory_limit_mib) + ", not " +
                                       std::string(value));
                }
                settings.memory_limit_mib = *limit;
            } else {
                const auto limit = parse_count(value, largest_process_limit);
                if (!limit) {
                    return usage_error("--process-limit takes a count from 1 to " +
                                       std::to_string(largest_process_limit) + ", not " +
                                       std::string(value));
                }
                settings.process_limit = *limit;
            }
            continue;
        }
        if (argument.size() > 1 && argument.front() == '-') {
            return usage_error("unknown option " + std::string(argument));
        }
        break;
    }
    if (index == argc) {
        return usage_error("no command given");
    }
    settings.command.assign(argv + index, argv + argc);
    try {
        cases::install_interrupt_handling();
        cases::require_own_limits(cases::run_limits(settings));
        const cases::IsolationSupport isolation = cases::probe_isolation();
        if (!isolation.available) {
            std::fprintf(stderr,
                         "grade-solution: runs cannot be isolated (%s): a run sees the case files "
                         "and the whole system, may leave processes behind and has no process "
                         "limit\n",
                         isolation.missing.c_str());
        } else if (!isolation.missing.empty()) {
            std::fprintf(stderr, "grade-solution: %s\n", isolation.missing.c_str());
        }
        if (require_isolation && !isolation.missing.empty()) {
            return 2;
        }
        const auto runner = cases::make_posix_runner(isolation);
        return cases::grade_solution(settings, *runner, scratch_parent(), write_line) ? 0 : 1;
    } catch (const cases::Failure& failure) {
        std::fprintf(stderr, "grade-solution: %s\n", failure.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "grade-solution: out of memory\n");
    }
    return 2;
}

#endif
