/*
 * Builds each line as an ordered JSON object, which keeps its keys in the order they are added,
 * and dumps it without a newline, so ending the line is left to the caller. Optional keys are left
 * out rather than set to null. The summary counts the accepted cases itself but takes the overall
 * verdict from solution_verdict.
 */
#include "grading/json_report.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace cases {

std::string case_json_line(const CaseResult& result) {
    // A cpu_time count of 20000 becomes 0.02, and 3145728 bytes become 3.0; the casts keep the
    // fractions.
    nlohmann::ordered_json line = {
        {"case", result.case_name},
        {"verdict", verdict_json_name(result.verdict.kind)},
        {"cpu_seconds", static_cast<double>(result.report.cpu_time.count()) / 1e6},
        {"memory_mib", static_cast<double>(result.report.peak_memory_bytes) / (1024.0 * 1024.0)},
    };
    if (!result.verdict.detail.empty()) {
        line["detail"] = result.verdict.detail;
    }
    if (result.report.stop == RunStop::wall_time) {
        line["stopped_by_wall_clock"] = true;
    }
    // The detail holds bytes of the solution's standard error, escaped but perhaps not UTF-8.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string summary_json_line(const std::vector<CaseResult>& results,
                              std::optional<VerdictKind> expected) {
    const auto accepted = std::count_if(results.begin(), results.end(), [](const CaseResult& r) {
        return r.verdict.kind == VerdictKind::accepted;
    });
    const VerdictKind got = solution_verdict(results);
    nlohmann::ordered_json line = {
        {"accepted", accepted},
        {"cases", results.size()},
        {"verdict", verdict_json_name(got)},
    };
    if (expected) {
        line["expected"] = verdict_json_name(*expected);
        line["as_expected"] = got == *expected;
    }
    return line.dump();
}

} // namespace cases
