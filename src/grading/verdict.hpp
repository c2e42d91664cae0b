// What a run of a solution on one case earns, what the solution as a whole earns, and the text
// report of the grader: one line per case, and the summary. Pure functions of what the runner
// measured.
#pragma once

#include "grading/process_runner.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

enum class VerdictKind {
    accepted,
    wrong_answer,
    time_limit_exceeded,
    memory_limit_exceeded,
    runtime_error,
    output_limit_exceeded
};

// "time-limit-exceeded", as --expect takes it.
std::string verdict_option_name(VerdictKind kind);
// "time_limit_exceeded", as the JSON report writes it.
std::string verdict_json_name(VerdictKind kind);
std::optional<VerdictKind> parse_verdict_option(std::string_view name);
// Every name parse_verdict_option takes, ", " between them.
std::string verdict_option_names();

struct Verdict {
    VerdictKind kind;
    // The mismatch of a wrong answer, the ending of a runtime error, the wall-clock stop of a
    // time limit exceeded: "stopped after 6.0 s of wall clock (0.00 s CPU)".
    std::string detail;

    // "wrong answer: line 2, token 3: 1203, expected 1207"
    std::string description() const;
};

// What the run left behind besides the runner's report.
struct RunTraces {
    std::uint64_t output_size = 0; // bytes written to standard output
    std::uint64_t error_size = 0;  // bytes written to standard error
    std::string first_error_line;  // of standard error, shortened and escaped
};

// The verdict of a run that did not end cleanly within its limits, or none: then its output
// decides. A stop or measure beyond the memory limit comes first, then the time limit, then the
// output limit, then a signal or a non-zero exit status.
std::optional<Verdict> verdict_of_ending(const RunReport& report, const RunLimits& limits,
                                         const RunTraces& traces);

// "SIGSEGV", or "signal 77" for a number without a name here.
std::string signal_name(int signal);

struct CaseResult {
    std::string case_name; // "16" in a case folder, "03" in a package
    Verdict verdict;
    RunReport report;
};

// The verdict of the solution as judges report it: that of its first case not accepted, in case
// order, or accepted if there is none.
VerdictKind solution_verdict(const std::vector<CaseResult>& results);

// "time limit exceeded, 2.01 s, 3.1 MiB": the verdict, then the run's CPU time and memory, or
// for a wall-clock stop its memory after the detail.
std::string verdict_with_figures(const Verdict& verdict, const RunReport& report);

// "case 16: accepted, 0.02 s, 3.1 MiB" or "case 17: time limit exceeded, 2.01 s, 3.1 MiB": the
// run's CPU time and memory, or for a wall-clock stop its memory after the detail.
std::string case_line(const CaseResult& result);

// "14 of 15 accepted; slowest: case 19, 0.84 s of 2.00 s; most memory: case 17, 70.2 MiB of
// 256 MiB"; a run stopped by the wall clock is the slowest ("slowest: case 18, stopped after
// 6.0 s of wall clock"). With an expected verdict, "; as expected" or "; expected accepted, got
// wrong-answer" follows. `results` holds at least one case.
std::string summary_line(const std::vector<CaseResult>& results, const RunLimits& limits,
                         std::optional<VerdictKind> expected = std::nullopt);

} // namespace cases
