/*
 * Turns what the runner measured into verdicts, and verdicts into the lines of the report. A run
 * goes first to verdict_of_ending, which tests it against the limits in a fixed order and returns
 * nothing when it ended cleanly, so that its output decides. The results collected per case then
 * feed solution_verdict, case_line and summary_line, which only read them. Option and JSON names
 * are derived from one table of prose names, so a kind is spelled in one place.
 */
#include "grading/verdict.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace cases {

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;

// Rounds to hundredths: 2,004,000 microseconds print as "2.00 s", so a run barely over its limit
// can show the same figure as the limit.
std::string seconds_text(std::chrono::microseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(time.count()) / 1e6);
    return text;
}

// Binary units: 1,572,864 bytes divided by 1,048,576 print as "1.5 MiB".
std::string mebibytes_text(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / mebibyte);
    return text;
}

std::string wall_clock_text(std::chrono::microseconds time) {
    char text[48];
    std::snprintf(text, sizeof text, "stopped after %.1f s of wall clock",
                  static_cast<double>(time.count()) / 1e6);
    return text;
}

// Each kind's name in prose; the option and JSON names follow from it.
constexpr const char* verdict_names[] = {
    "accepted",      "wrong answer",         "time limit exceeded", "memory limit exceeded",
    "runtime error", "output limit exceeded"};

// The kind's value is the index into verdict_names, so the table must keep the order of the enum.
// For time_limit_exceeded, value 2, a '-' gives "time-limit-exceeded".
std::string name_joined(VerdictKind kind, char separator) {
    std::string name = verdict_names[static_cast<int>(kind)];
    std::replace(name.begin(), name.end(), ' ', separator);
    return name;
}

// Kept by hand: a kind left out here could be neither parsed nor listed as an option. The order
// sets that of verdict_option_names and need not follow the enum, since the entries are looked at
// by value.
constexpr VerdictKind every_verdict[] = {
    VerdictKind::accepted,           VerdictKind::wrong_answer,
    VerdictKind::time_limit_exceeded, VerdictKind::memory_limit_exceeded,
    VerdictKind::output_limit_exceeded, VerdictKind::runtime_error};

} // namespace

std::string verdict_option_name(VerdictKind kind) {
    return name_joined(kind, '-');
}

std::string verdict_json_name(VerdictKind kind) {
    return name_joined(kind, '_');
}

// Compares with the generated names, so that parsing and printing stay in step. The match is
// exact: "wrong-answer" is taken, "wrong_answer" and "Wrong-Answer" give none.
std::optional<VerdictKind> parse_verdict_option(std::string_view name) {
    for (const VerdictKind kind : every_verdict) {
        if (verdict_option_name(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string verdict_option_names() {
    std::string names;
    for (const VerdictKind kind : every_verdict) {
        names += (names.empty() ? "" : ", ") + verdict_option_name(kind);
    }
    return names;
}

std::string Verdict::description() const {
    const std::string name = verdict_names[static_cast<int>(kind)];
    return detail.empty() ? name : name + ": " + detail;
}

std::optional<Verdict> verdict_of_ending(const RunReport& report, const RunLimits& limits,
                                         const RunTraces& traces) {
    // The order of these tests settles runs that meet several: 300 MiB under a limit of 256 MiB is
    // a memory verdict even if the CPU time ran over too. A peak equal to the limit passes.
    if (report.stop == RunStop::memory || report.peak_memory_bytes > limits.memory_bytes) {
        return Verdict{VerdictKind::memory_limit_exceeded, ""};
    }
    // Tested before the CPU limit, so that a run over both keeps this detail. The time shown is
    // the wall-clock limit, not a measured duration.
    if (report.stop == RunStop::wall_time) {
        return Verdict{VerdictKind::time_limit_exceeded, wall_clock_text(limits.wall_time) + " (" +
                                                             seconds_text(report.cpu_time) +
                                                             " CPU)"};
    }
    // The measured time counts as well as the stop reason, which catches a run that ended by
    // itself past the limit. SIGXCPU is the system's own signal for exceeded CPU time.
    if (report.stop == RunStop::cpu_time || report.cpu_time > limits.cpu_time ||
        (report.signalled && report.signal == SIGXCPU)) {
        return Verdict{VerdictKind::time_limit_exceeded, ""};
    }
    // Each stream is held against the whole limit by itself: under 64 MiB, 40 MiB on each of the
    // two passes. SIGXFSZ comes from a write past the file size limit.
    if (report.stop == RunStop::output || (report.signalled && report.signal == SIGXFSZ) ||
        traces.output_size > limits.output_bytes || traces.error_size > limits.output_bytes) {
        return Verdict{VerdictKind::output_limit_exceeded, ""};
    }
    if (!report.signalled && report.exit_status == 0) {
        return std::nullopt;
    }
    // The exit status is used only for a run that no signal ended. A status of 3 with a first
    // error line "bad input" gives "exit status 3 (standard error: bad input)".
    std::string detail = report.signalled ? "killed by " + signal_name(report.signal)
                                          : "exit status " + std::to_string(report.exit_status);
    if (!traces.first_error_line.empty()) {
        detail += " (standard error: " + traces.first_error_line + ")";
    }
    return Verdict{VerdictKind::runtime_error, detail};
}

// Looks the number up through the SIG constants, because several signals have different numbers on
// different systems. A number not in the table keeps its digits.
std::string signal_name(int signal) {
    static constexpr struct {
        int number;
        const char* name;
    } names[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
        {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
    };
    for (const auto& [number, name] : names) {
        if (number == signal) {
            return name;
        }
    }
    return "signal " + std::to_string(signal);
}

// Position decides, not severity: a wrong answer in the second case outranks a runtime error in
// the fifth. An empty list counts as accepted.
VerdictKind solution_verdict(const std::vector<CaseResult>& results) {
    const auto first = std::find_if(results.begin(), results.end(), [](const CaseResult& r) {
        return r.verdict.kind != VerdictKind::accepted;
    });
    return first == results.end() ? VerdictKind::accepted : first->verdict.kind;
}

std::string verdict_with_figures(const Verdict& verdict, const RunReport& report) {
    std::string line = verdict.description();
    // The detail of a wall-clock stop already holds the CPU time, which would otherwise appear
    // twice in the line.
    if (report.stop != RunStop::wall_time) {
        line += ", " + seconds_text(report.cpu_time);
    }
    return line + ", " + mebibytes_text(report.peak_memory_bytes);
}

std::string case_line(const CaseResult& result) {
    return "case " + result.case_name + ": " + verdict_with_figures(result.verdict, result.report);
}

std::string summary_line(const std::vector<CaseResult>& results, const RunLimits& limits,
                         std::optional<VerdictKind> expected) {
    const auto accepted = std::count_if(results.begin(), results.end(), [](const CaseResult& r) {
        return r.verdict.kind == VerdictKind::accepted;
    });
    // A run the wall clock stopped took longer than any the CPU limit let end. The first of
    // equals: ties go to the earlier case.
    const auto stopped_by_wall = std::find_if(results.begin(), results.end(), [](const auto& r) {
        return r.report.stop == RunStop::wall_time;
    });
    const auto slowest = std::max_element(results.begin(), results.end(),
                                          [](const CaseResult& a, const CaseResult& b) {
                                              return a.report.cpu_time < b.report.cpu_time;
                                          });
    const std::string slowest_text =
        stopped_by_wall != results.end()
            ? "case " + stopped_by_wall->case_name + ", " + wall_clock_text(limits.wall_time)
            : "case " + slowest->case_name + ", " + seconds_text(slowest->report.cpu_time) +
                  " of " + seconds_text(limits.cpu_time);
    // Chosen independently of the slowest case, so the two may differ. max_element keeps the first
    // of equals, and gives end() for an empty list, which is why at least one result is required.
    const auto largest = std::max_element(
        results.begin(), results.end(), [](const CaseResult& a, const CaseResult& b) {
            return a.report.peak_memory_bytes < b.report.peak_memory_bytes;
        });
    std::string line = std::to_string(accepted) + " of " + std::to_string(results.size()) +
                       " accepted; slowest: " + slowest_text + "; most memory: case " +
                       largest->case_name + ", " +
                       mebibytes_text(largest->report.peak_memory_bytes) + " of " +
                       std::to_string(limits.memory_bytes / (1024 * 1024)) + " MiB";
    // The expectation is met by the first verdict that is not accepted. A solution expected to
    // exceed its time that gives a wrong answer in an earlier case ends with "; expected
    // time-limit-exceeded, got wrong-answer".
    if (expected) {
        const VerdictKind got = solution_verdict(results);
        line += got == *expected ? "; as expected"
                                 : "; expected " + verdict_option_name(*expected) + ", got " +
                                       verdict_option_name(got);
    }
    return line;
}

} // namespace cases
