// The skip rule of the tests that need isolated runs, and the warning line they leave out.
#include "support/isolation_skip.hpp"

#include "grading/isolation_report.hpp"
#include "grading/process_runner.hpp"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace cases::testing {
namespace {

const IsolationSupport& support() {
    static const IsolationSupport probed = probe_isolation();
    return probed;
}

// How each kind of warning begins, from the grader's own wording: a grader run as another user
// (nobody, in the permission tests) may miss other guarantees than this process. A guarantee that
// can go missing gets its row here.
std::vector<std::string> warning_starts() {
    const std::string hole = "\x01";
    IsolationSupport all_hold;
    all_hold.available = true;
    all_hold.process_limit.holds = true;
    all_hold.cpu.holds = true;
    std::vector<IsolationSupport> missing(3, all_hold);
    missing[0].available = false;
    missing[0].missing = hole;
    missing[1].process_limit = {false, hole};
    missing[2].memory_unbounded = hole;
    std::vector<std::string> starts;
    for (const IsolationSupport& support : missing) {
        const std::string warning = isolation_warning(support);
        starts.push_back(warning.substr(0, warning.find(hole)));
    }
    // The probe words this one itself; the warning takes it as it is.
    starts.push_back("the CPU time of children that the kernel reaps at once is not counted");
    return starts;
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

bool isolation_required() {
    static const bool required = [] {
        const char* value = std::getenv("CASES_REQUIRE_ISOLATION");
        return value != nullptr && std::string_view(value) == "1";
    }();
    return required;
}

std::string without_isolation_warning(const std::string& standard_error) {
    static const std::vector<std::string> starts = warning_starts();
    for (const char* program : {"grade-solution: ", "stress-solution: "}) {
        for (const std::string& start : starts) {
            if (standard_error.starts_with(program + start)) {
                const std::size_t end = standard_error.find('\n');
                return end == std::string::npos ? "" : standard_error.substr(end + 1);
            }
        }
    }
    return standard_error;
}

} // namespace cases::testing
