// The skip rule of the tests that need isolated runs, and the warning line they leave out.
#include "support/isolation_skip.hpp"

#include "grading/grader.hpp"
#include "grading/process_runner.hpp"

namespace cases::testing {
namespace {

const IsolationSupport& support() {
    static const IsolationSupport probed = probe_isolation();
    return probed;
}

} // namespace

const std::string& why_runs_are_not_isolated() {
    static const std::string why = support().available ? "" : support().missing;
    return why;
}

const std::string& why_the_process_limit_does_not_hold() {
    static const std::string why = !support().available       ? support().missing
                                   : support().process_limit.holds ? ""
                                                                   : support().process_limit.why;
    return why;
}

const std::string& why_memory_outside_processes_is_not_bounded() {
    return support().available ? support().memory_unbounded : support().missing;
}

const std::string& why_reaped_children_are_not_counted() {
    static const std::string why = support().cpu.holds ? "" : support().cpu.why;
    return why;
}

std::string without_isolation_warning(const std::string& standard_error) {
    const std::string warning = isolation_warning(support());
    if (warning.empty()) {
        return standard_error;
    }
    for (const char* program : {"grade-solution: ", "stress-solution: "}) {
        const std::string line = program + warning + "\n";
        if (standard_error.starts_with(line)) {
            return standard_error.substr(line.size());
        }
    }
    return standard_error;
}

} // namespace cases::testing
