// What a run of a solution on one case earns, and the report lines of the grader: one per case as
// it finishes, and the summary. Pure functions of what the runner measured.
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

struct Verdict {
    VerdictKind kind;
    std::string detail; // the mismatch of a wrong answer, the ending of a runtime error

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
    int case_number;
    Verdict verdict;
    RunReport report;
};

// "case 16: accepted, 0.02 s, 3.1 MiB" or "case 17: time limit exceeded"
std::string case_line(const CaseResult& result);

// "14 of 15 accepted; slowest: case 19, 0.84 s of 2.00 s; most memory: case 17, 70.2 MiB of
// 256 MiB"; `results` holds at least one case.
std::string summary_line(const std::vector<CaseResult>& results, const RunLimits& limits);

} // namespace cases
