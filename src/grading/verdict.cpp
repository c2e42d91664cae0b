#include "grading/verdict.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace cases {

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;

std::string seconds_text(std::chrono::microseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(time.count()) / 1e6);
    return text;
}

std::string mebibytes_text(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / mebibyte);
    return text;
}

} // namespace

std::string Verdict::description() const {
    static constexpr const char* names[] = {
        "accepted",      "wrong answer",         "time limit exceeded", "memory limit exceeded",
        "runtime error", "output limit exceeded"};
    const std::string name = names[static_cast<int>(kind)];
    return detail.empty() ? name : name + ": " + detail;
}

std::optional<Verdict> verdict_of_ending(const RunReport& report, const RunLimits& limits,
                                         const RunTraces& traces) {
    if (report.stop == RunStop::memory || report.peak_memory_bytes > limits.memory_bytes) {
        return Verdict{VerdictKind::memory_limit_exceeded, ""};
    }
    if (report.stop == RunStop::cpu_time || report.stop == RunStop::wall_time ||
        report.cpu_time > limits.cpu_time || (report.signalled && report.signal == SIGXCPU)) {
        return Verdict{VerdictKind::time_limit_exceeded, ""};
    }
    if ((report.signalled && report.signal == SIGXFSZ) ||
        traces.output_size > limits.output_bytes || traces.error_size > limits.output_bytes) {
        return Verdict{VerdictKind::output_limit_exceeded, ""};
    }
    if (!report.signalled && report.exit_status == 0) {
        return std::nullopt;
    }
    std::string detail = report.signalled ? "killed by " + signal_name(report.signal)
                                          : "exit status " + std::to_string(report.exit_status);
    if (!traces.first_error_line.empty()) {
        detail += " (standard error: " + traces.first_error_line + ")";
    }
    return Verdict{VerdictKind::runtime_error, detail};
}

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

std::string case_line(const CaseResult& result) {
    std::string line =
        "case " + std::to_string(result.case_number) + ": " + result.verdict.description();
    if (result.verdict.kind == VerdictKind::accepted) {
        line += ", " + seconds_text(result.report.cpu_time) + ", " +
                mebibytes_text(result.report.peak_memory_bytes);
    }
    return line;
}

std::string summary_line(const std::vector<CaseResult>& results, const RunLimits& limits) {
    const auto accepted = std::count_if(results.begin(), results.end(), [](const CaseResult& r) {
        return r.verdict.kind == VerdictKind::accepted;
    });
    // The first of equals: ties go to the lower case number.
    const auto slowest = std::max_element(results.begin(), results.end(),
                                          [](const CaseResult& a, const CaseResult& b) {
                                              return a.report.cpu_time < b.report.cpu_time;
                                          });
    const auto largest = std::max_element(
        results.begin(), results.end(), [](const CaseResult& a, const CaseResult& b) {
            return a.report.peak_memory_bytes < b.report.peak_memory_bytes;
        });
    return std::to_string(accepted) + " of " + std::to_string(results.size()) +
           " accepted; slowest: case " + std::to_string(slowest->case_number) + ", " +
           seconds_text(slowest->report.cpu_time) + " of " + seconds_text(limits.cpu_time) +
           "; most memory: case " + std::to_string(largest->case_number) + ", " +
           mebibytes_text(largest->report.peak_memory_bytes) + " of " +
           std::to_string(limits.memory_bytes / (1024 * 1024)) + " MiB";
}

} // namespace cases
