// stress-solution: runs a solution on many drawn inputs against the model answer, and shrinks the
// first input it fails on to a few elements.
#include "command_line/program_shell.hpp"
#include "failure.hpp"
#include "grading/grader.hpp"
#include "grading/interrupts.hpp"
#include "output/signal_rollback.hpp"
#include "output/standard_output.hpp"
#include "stress/stress_loop.hpp"
#include "system/system_reason.hpp"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* usage =
    "Usage: stress-solution [--tries N] [--seed S] [--time-limit SECONDS] [--memory-limit MIB]\n"
    "                       [--keep FOLDER] [--] COMMAND [ARGUMENT...]\n"
    "Runs COMMAND on N drawn inputs (default 1000) and compares its output token by token with\n"
    "the model answer. The seed (default: from the clock) is printed; the same seed gives the\n"
    "same inputs. On the first failure it shrinks the input while the failure persists and\n"
    "reports it; --keep writes it into FOLDER as a hand-made case. Limits as grade-solution's:\n"
    "CPU time in seconds (default 2), peak resident memory in MiB (default 256), 64 processes\n"
    "and threads, output 64 MiB; each run isolated as grade-solution's are.\n"
    "Exit status: 0 if every try passes, 1 if a failure was found, 2 on a usage error or a\n"
    "failure of stress-solution itself.\n";

constexpr std::uint64_t most_tries = 1'000'000'000;

constexpr cases::Program program{"stress-solution", usage, CASES_VERSION};

[[noreturn]] void report_write_failed() {
    throw cases::Failure("cannot write the report: " + cases::system_reason(errno));
}

// The report on standard output, and on a terminal the progress line, redrawn in place at most
// ten times a second and wiped before each report line.
class Console {
public:
    Console() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

    void line(const std::string& text) {
        wipe_progress();
        cases::write_report_line(text);
    }

    void progress(std::uint64_t tries_done, std::size_t element_count) {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        if (!terminal_ || (progress_shown_ && now - last_drawn_ < milliseconds(100))) {
            return;
        }
        if (tries_done == 0) {
            start_ = now;
        }
        const double seconds = duration<double>(now - start_).count();
        char text[96];
        std::snprintf(text, sizeof text, "\r%llu tries, %.0f tries/s, n = %zu\x1b[K",
                      static_cast<unsigned long long>(tries_done),
                      seconds > 0 ? static_cast<double>(tries_done) / seconds : 0.0, element_count);
        if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
            report_write_failed();
        }
        progress_shown_ = true;
        last_drawn_ = now;
    }

private:
    void wipe_progress() {
        if (progress_shown_ && std::fputs("\r\x1b[K", stdout) < 0) {
            report_write_failed();
        }
        progress_shown_ = false;
    }

    bool terminal_;
    bool progress_shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_drawn_;
};

std::uint64_t seed_from_clock() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// Everything this process sets up for running solutions: the signals, the check of its own limits
// and the runner, isolated where the system allows; one line on standard error says what is not.
std::unique_ptr<cases::ProcessRunner> runner_for_this_process(const cases::StressSettings& settings) {
    cases::ignore_file_size_signal(); // the run's init puts it back to its default for the solution
    cases::install_interrupt_handling(); // SIGPIPE too, for the same reason
    cases::GradingSettings grading;
    static_cast<cases::LimitOptions&>(grading) = settings;
    cases::require_own_limits(cases::run_limits(grading));
    const cases::IsolationSupport isolation = cases::probe_isolation();
    if (const std::string warning = cases::isolation_warning(isolation); !warning.empty()) {
        std::fprintf(stderr, "stress-solution: %s\n", warning.c_str());
    }
    return cases::make_posix_runner(isolation);
}

// The settings the command line asks for, or the text of its usage error.
std::optional<std::string> take_settings(const cases::ScannedCommandLine& scanned,
                                         cases::StressSettings& settings) {
    if (auto refused = cases::take_limits(scanned, settings)) {
        return refused;
    }
    const auto& values = scanned.values;
    if (const auto given = values.find("--tries"); given != values.end()) {
        const auto tries = cases::parse_count(given->second, 1, most_tries);
        if (!tries) {
            return "--tries takes a count from 1 to " + std::to_string(most_tries) + ", not " +
                   given->second;
        }
        settings.tries = *tries;
    }
    if (const auto given = values.find("--seed"); given != values.end()) {
        const auto seed =
            cases::parse_count(given->second, 0, std::numeric_limits<std::uint64_t>::max());
        if (!seed) {
            return "--seed takes a number from 0 to 18446744073709551615, not " + given->second;
        }
        settings.seed = *seed;
    }
    if (const auto given = values.find("--keep"); given != values.end()) {
        settings.keep_folder = std::filesystem::path(given->second);
    }
    if (scanned.operands.empty()) {
        return "no command given";
    }
    settings.command = scanned.operands;
    return std::nullopt;
}

int stress(const std::vector<std::string>& words) {
    constexpr std::string_view valued[] = {"--tries", "--seed", "--keep", "--time-limit",
                                           "--memory-limit"};
    const cases::ScannedCommandLine scanned = cases::scan_command_line(words, valued, {});
    if (const auto answered = cases::answer_help_or_version(program, scanned)) {
        return *answered;
    }
    if (scanned.error) {
        return cases::usage_error(program, *scanned.error);
    }
    cases::StressSettings settings;
    settings.seed = seed_from_clock();
    if (const auto refused = take_settings(scanned, settings)) {
        return cases::usage_error(program, *refused);
    }
    const auto runner = runner_for_this_process(settings);
    Console console;
    return cases::stress_solution(
               settings, *runner, cases::default_scratch_parent(),
               [&](const std::string& text) { console.line(text); },
               [&](std::uint64_t done, std::size_t count) { console.progress(done, count); })
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    // A failure ends the loop between runs: the run and the scratch space are gone by then.
    return cases::run_program(program,
                              [&] { return stress(cases::program_arguments(argc, argv)); });
}
