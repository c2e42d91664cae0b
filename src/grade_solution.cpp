// grade-solution: runs a solution on every case of a case folder or a package under time, memory
// and output limits, and reports a verdict per case and a summary, as text or JSON Lines.
#include "case_files/package_layout.hpp"
#include "command_line/program_shell.hpp"
#include "grading/grader.hpp"
#include "grading/package_limits.hpp"
#include "grading/interrupts.hpp"
#include "output/signal_rollback.hpp"
#include "output/standard_output.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* usage =
    "Usage: grade-solution [--cases FOLDER] [--time-limit SECONDS] [--memory-limit MIB]\n"
    "                      [--process-limit N] [--require-isolation] [--expect VERDICT]\n"
    "                      [--jobs N] [--json] [--case NAME]... [--keep-outputs FOLDER]\n"
    "                      [--env NAME]...\n"
    "                      [--] COMMAND [ARGUMENT...]\n"
    "       grade-solution --check-isolation\n"
    "Runs COMMAND on every case .N.in of FOLDER (default: the current folder), in ascending N,\n"
    "and compares its output with .N.out token by token; in a package FOLDER, on every\n"
    "NAME.in with NAME.ans of data/sample, then of data/secret, in the order of the names.\n"
    "Limits of a run as a whole: CPU time in seconds (default 2, or a package's .timelimit),\n"
    "peak resident memory in MiB (default 256, or a package's limits: memory:), processes and\n"
    "threads (default 64), output 64 MiB. Each run is isolated where the system allows: it cannot\n"
    "see the case files, its writes stay in the run (its folder's private layer, /tmp), and it has\n"
    "no network; where it cannot be, one line says so, and --require-isolation makes that an\n"
    "error; --check-isolation says which guarantee holds here, one line each. Up to N cases\n"
    "run at once (default 1); --json writes one JSON object per line. --case grades only the\n"
    "case NAME (17 for .17.in, 01 for a package's 01.in), and may be repeated; --keep-outputs\n"
    "makes the new folder FOLDER and writes each run's standard output there as NAME.out.\n"
    "A run's environment is a judge's: PATH, HOME (its folder) and TMPDIR of its own and\n"
    "LANG=LC_ALL=C.UTF-8; each --env NAME passes the caller's variable NAME too.\n"
    "VERDICT: accepted (the default), wrong-answer, time-limit-exceeded, memory-limit-exceeded,\n"
    "output-limit-exceeded or runtime-error; the solution's verdict is that of its first case\n"
    "not accepted.\n"
    "Exit status: 0 if the solution's verdict is VERDICT, 1 if not, 2 on a usage error, a folder\n"
    "without cases, or a failure of the grader itself; of --check-isolation, 0 if every\n"
    "guarantee holds, 1 if not.\n";

constexpr unsigned most_jobs = 256;
// 1 << 16 is 65536. Like most_jobs, the constant serves both as the bound and in the error text,
// so the two cannot drift apart.
constexpr std::uint64_t largest_process_limit = std::uint64_t{1} << 16;

// failure_status keeps its default of 2, apart from the 1 that means the solution's verdict was
// not the expected one.
constexpr cases::Program program{"grade-solution", usage, CASES_VERSION};

// The settings the command line asks for, or the text of its usage error.
std::optional<std::string> take_settings(const cases::ScannedCommandLine& scanned,
                                         cases::GradingSettings& settings, unsigned& jobs) {
    // Fills the limits first; any refusal, here or below, ends the parsing with the text that
    // usage_error will print.
    if (auto refused = cases::take_limits(scanned, settings)) {
        return refused;
    }
    const auto& values = scanned.values;
    if (const auto folder = values.find("--cases"); folder != values.end()) {
        settings.cases_folder = folder->second;
    }
    if (const auto expect = values.find("--expect"); expect != values.end()) {
        settings.expected = cases::parse_verdict_option(expect->second);
        // An unknown word leaves expected empty, which is refused here. Without --expect the
        // setting keeps the default it was built with.
        if (!settings.expected) {
            return "--expect takes one of " + cases::verdict_option_names() + ", not " +
                   expect->second;
        }
    }
    if (const auto given = values.find("--jobs"); given != values.end()) {
        const auto count = cases::parse_count(given->second, 1, most_jobs);
        if (!count) {
            return "--jobs takes 1 to " + std::to_string(most_jobs) + ", not " + given->second;
        }
        // The count is at most 256, so the cast loses nothing.
        jobs = static_cast<unsigned>(*count);
    }
    if (const auto given = values.find("--process-limit"); given != values.end()) {
        const auto limit = cases::parse_count(given->second, 1, largest_process_limit);
        if (!limit) {
            return "--process-limit takes a count from 1 to " +
                   std::to_string(largest_process_limit) + ", not " + given->second;
        }
        settings.process_limit = *limit;
    }
    // --case may be repeated, so the options are walked as given rather than looked up by name.
    for (const auto& [option, value] : scanned.given) {
        if (option == "--case") {
            settings.only_cases.push_back(value);
        }
    }
    if (const auto folder = values.find("--keep-outputs"); folder != values.end()) {
        settings.kept_outputs = std::filesystem::path(folder->second);
    }
    settings.json = std::find(scanned.flags.begin(), scanned.flags.end(), "--json") !=
                    scanned.flags.end();
    // grade handles --check-isolation before it calls this function, as that mode has no command
    // and would be refused here.
    if (scanned.operands.empty()) {
        return "no command given";
    }
    // The operands are the command followed by its own arguments, in order.
    settings.command = scanned.operands;
    return std::nullopt;
}

// A package's own limits, as a judge would apply them, unless the command line sets others.
void take_package_limits(const cases::ScannedCommandLine& scanned,
                         cases::GradingSettings& settings) {
    // A plain case folder has no limits of its own, so the settings stay as the command line left
    // them.
    if (!cases::is_package_folder(settings.cases_folder)) {
        return;
    }
    const cases::PackageLimits own = cases::read_package_limits(settings.cases_folder);
    // The command line wins over the package, and the package over the default: with 5 seconds in
    // the package, --time-limit 1 keeps 1 second. The two limits are decided separately, so giving
    // only --time-limit still takes the package's memory limit.
    if (own.time_limit && !scanned.values.contains("--time-limit")) {
        settings.time_limit = *own.time_limit;
    }
    if (own.memory_limit_mib && !scanned.values.contains("--memory-limit")) {
        settings.memory_limit_mib = *own.memory_limit_mib;
    }
}

// Scans and validates the words, settles the limits, prepares isolation and runners, then grades.
// It returns 0 or 1 for the verdict and 2 for a usage error or for isolation that was required but
// is incomplete; a Failure thrown on the way gets its status from run_program.
int grade(const std::vector<std::string>& words) {
    cases::ignore_file_size_signal(); // the runner puts it back to its default for the solution
    constexpr std::string_view valued[] = {"--cases",  "--time-limit", "--memory-limit",
                                           "--process-limit", "--expect", "--jobs",
                                           "--case", "--keep-outputs", "--env"};
    constexpr std::string_view flags[] = {"--json", "--require-isolation", "--check-isolation"};
    const cases::ScannedCommandLine scanned = cases::scan_command_line(words, valued, flags);
    // Answered before the scan's error is looked at, so --help works even on a line that also has
    // a mistake.
    if (const auto answered = cases::answer_help_or_version(program, scanned)) {
        return *answered;
    }
    cases::GradingSettings settings;
    // Stays 1 unless take_settings finds --jobs.
    unsigned jobs = 1;
    if (scanned.error) {
        return cases::usage_error(program, *scanned.error);
    }
    const auto flag = [&](std::string_view name) {
        return std::find(scanned.flags.begin(), scanned.flags.end(), name) != scanned.flags.end();
    };
    // A mode of its own that returns before any setting is taken. It prints the isolation report
    // and exits with 0 only if every guarantee holds; one that does not is enough for 1.
    if (flag("--check-isolation")) {
        if (!scanned.operands.empty()) {
            return cases::usage_error(program, "--check-isolation runs no command");
        }
        const cases::IsolationSupport isolation = cases::probe_isolation();
        cases::write_report_text(cases::isolation_report(isolation));
        const auto lines = cases::isolation_guarantees(isolation);
        return std::all_of(lines.begin(), lines.end(),
                           [](const cases::GuaranteeLine& line) { return line.state.holds; })
                   ? 0
                   : 1;
    }
    if (const auto refused = take_settings(scanned, settings, jobs)) {
        return cases::usage_error(program, *refused);
    }
    const bool require_isolation = flag("--require-isolation");
    std::vector<std::string> passed;
    // Fills passed with the variables named by --env, or returns the text of the usage error.
    if (const auto refused = cases::take_passed_environment(scanned, passed)) {
        return cases::usage_error(program, *refused);
    }
    // Needs the cases folder that take_settings stored, and must come before run_limits below,
    // which would otherwise miss the package's limits.
    take_package_limits(scanned, settings);
    cases::install_interrupt_handling(); // SIGPIPE too: the run's init puts it back
    // Tests the final limits before isolation is probed or a runner is made, so a problem with
    // them shows up before the first case.
    cases::require_own_limits(cases::run_limits(settings));
    const cases::IsolationSupport isolation = cases::probe_isolation();
    // An empty text means there is nothing to warn about. Otherwise the warning is printed in both
    // modes, but only --require-isolation turns it into status 2; without it the grading goes on
    // with what the system offers.
    if (const std::string warning = cases::isolation_warning(isolation, require_isolation);
        !warning.empty()) {
        std::fprintf(stderr, "grade-solution: %s\n", warning.c_str());
        if (require_isolation) {
            return 2;
        }
    }
    // owned keeps the runners alive while grade_solution works through the plain pointers in
    // runners. Both are locals here, so the pointers stay valid until the call has returned.
    const auto owned = cases::make_posix_runners(isolation, passed, jobs);
    std::vector<cases::ProcessRunner*> runners;
    for (const auto& runner : owned) {
        runners.push_back(runner.get());
    }
    // A true result means that the solution's verdict is the expected one, so with --expect
    // wrong-answer a wrong solution exits with 0.
    return cases::grade_solution(settings, runners, cases::default_scratch_parent(),
                                 cases::write_report_line, cases::RunnersAfter::ended)
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    // A failure ends the grading between runs: the scratch space is gone by then, and no run left.
    return cases::run_program(program, [&] { return grade(cases::program_arguments(argc, argv)); });
}
