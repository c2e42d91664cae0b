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
#include "system/usable_cpus.hpp"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* usage =
    "Usage: stress-solution [--tries N] [--seed S] [--time-limit SECONDS] [--memory-limit MIB]\n"
    "                       [--keep FOLDER] [--model MODEL] [--jobs N] [--env NAME]...\n"
    "                       [--] COMMAND [ARGUMENT...]\n"
    "Runs COMMAND on N drawn inputs (default 1000) and compares its output token by token with\n"
    "the model answer, or with the output of MODEL (a second solution: a program and its\n"
    "arguments, split at spaces) run on the same input. The seed (default: from the clock) is\n"
    "printed; the same seed gives the same inputs. On the first failure it shrinks the input\n"
    "while the failure persists and reports it; --keep writes it into FOLDER as a hand-made case.\n"
    "A run of MODEL that fails is reported as the model's failure, unshrunk. Up to N tries run\n"
    "at once (default: the CPUs it may use), with the same report as one at a time. Limits as\n"
    "grade-solution's: CPU time in seconds (default 2), peak resident memory in MiB (default\n"
    "256), 64 processes and threads, output 64 MiB; each run isolated as grade-solution's are,\n"
    "with a judge's environment and the caller's variable NAME of each --env NAME.\n"
    "Where standard output is no terminal, a progress line goes to standard error every 10 s.\n"
    "Exit status: 0 if every try passes, 1 if a failure was found (the solution's or the\n"
    "model's), 2 on a usage error or a failure of stress-solution itself.\n";

constexpr std::uint64_t most_tries = 1'000'000'000;
constexpr unsigned most_jobs = 256;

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
        if (!terminal_) {
            note_progress(tries_done, now);
            return;
        }
        if (progress_shown_ && now - last_drawn_ < milliseconds(100)) {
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

    void set_tries(std::uint64_t tries) { tries_ = tries; }

private:
    // Where no one watches a line redrawn in place (a log, a pipe), one line every 10 s on
    // standard error says that the tries go on.
    void note_progress(std::uint64_t tries_done,
                       std::chrono::steady_clock::time_point now) {
        using namespace std::chrono;
        if (now - last_noted_ < seconds(10)) {
            return;
        }
        const double seconds_taken = duration<double>(now - start_).count();
        std::fprintf(stderr, "stress-solution: %llu of %llu tries done, %.1f tries/s\n",
                     static_cast<unsigned long long>(tries_done),
                     static_cast<unsigned long long>(tries_),
                     static_cast<double>(tries_done) / seconds_taken);
        last_noted_ = now;
    }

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
    std::chrono::steady_clock::time_point last_noted_ = start_;
    std::uint64_t tries_ = 0;
};

std::uint64_t seed_from_clock() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// Everything this process sets up for running solutions: the signals, the check of its own limits
// and the runners, isolated where the system allows (one line on standard error says what is
// not), which pass the caller's variables named in `passed`.
std::vector<std::unique_ptr<cases::ProcessRunner>> runners_for_this_process(
    const cases::StressSettings& settings, unsigned jobs, const std::vector<std::string>& passed) {
    cases::ignore_file_size_signal(); // the run's init puts it back to its default for the solution
    cases::install_interrupt_handling(); // SIGPIPE too, for the same reason
    cases::GradingSettings grading;
    static_cast<cases::LimitOptions&>(grading) = settings;
    cases::require_own_limits(cases::run_limits(grading));
    const cases::IsolationSupport isolation = cases::probe_isolation();
    if (const std::string warning = cases::isolation_warning(isolation); !warning.empty()) {
        std::fprintf(stderr, "stress-solution: %s\n", warning.c_str());
    }
    // The first worker is this thread, which shrinks a failing input afterwards.
    return cases::make_posix_runners(isolation, passed, jobs);
}

// "python3 brute.py" as the program and its argument.
std::vector<std::string> split_at_spaces(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// The settings the command line asks for, or the text of its usage error.
std::optional<std::string> take_settings(const cases::ScannedCommandLine& scanned,
                                         cases::StressSettings& settings, unsigned& jobs) {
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
    if (const auto given = values.find("--model"); given != values.end()) {
        settings.model_command = split_at_spaces(given->second);
        if (settings.model_command.empty()) {
            return "--model takes a command, not an empty one";
        }
    }
    if (const auto given = values.find("--jobs"); given != values.end()) {
        const auto count = cases::parse_count(given->second, 1, most_jobs);
        if (!count) {
            return "--jobs takes 1 to " + std::to_string(most_jobs) + ", not " + given->second;
        }
        jobs = static_cast<unsigned>(*count);
    }
    if (scanned.operands.empty()) {
        return "no command given";
    }
    settings.command = scanned.operands;
    return std::nullopt;
}

int stress(const std::vector<std::string>& words) {
    constexpr std::string_view valued[] = {"--tries",        "--seed",  "--keep", "--time-limit",
                                           "--memory-limit", "--model", "--jobs",   "--env"};
    const cases::ScannedCommandLine scanned = cases::scan_command_line(words, valued, {});
    if (const auto answered = cases::answer_help_or_version(program, scanned)) {
        return *answered;
    }
    if (scanned.error) {
        return cases::usage_error(program, *scanned.error);
    }
    cases::StressSettings settings;
    settings.seed = seed_from_clock();
    unsigned jobs = cases::usable_cpus();
    if (const auto refused = take_settings(scanned, settings, jobs)) {
        return cases::usage_error(program, *refused);
    }
    std::vector<std::string> passed;
    if (const auto refused = cases::take_passed_environment(scanned, passed)) {
        return cases::usage_error(program, *refused);
    }
    const auto owned = runners_for_this_process(settings, jobs, passed);
    std::vector<cases::ProcessRunner*> runners;
    for (const auto& runner : owned) {
        runners.push_back(runner.get());
    }
    Console console;
    console.set_tries(settings.tries);
    return cases::stress_solution(
               settings, runners, cases::default_scratch_parent(),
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
