// The report as JSON Lines, for a setter's scripts: one object per case, in case order, and a
// last one with the summary. Pure functions of the results, like the text report's lines.
#pragma once

#include "grading/verdict.hpp"

#include <optional>
#include <string>
#include <vector>

namespace cases {

// {"case":"16","verdict":"wrong_answer","cpu_seconds":0.02,"memory_mib":3.1,"detail":"..."}:
// the detail only where the text line has one.
std::string case_json_line(const CaseResult& result);

// {"accepted":14,"cases":15,"verdict":"time_limit_exceeded"}, with "expected" and
// "as_expected" when a verdict is expected. `results` holds at least one case.
std::string summary_json_line(const std::vector<CaseResult>& results,
                              std::optional<VerdictKind> expected);

} // namespace cases
