// The setter's own solutions, graded on the package before they go into it, as a judge would
// build and grade them: a C++ source built with the judge's line, a Python source run by python3.
#pragma once

#include "grading/process_runner.hpp"
#include "packaging/package_contents.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

// The line a judge builds a C++ submission with, before the output and the source.
inline constexpr std::string_view judge_cpp_compiler = "g++";
inline constexpr const char* judge_cpp_flags[] = {"-O2", "-std=gnu++23", "-static"};

// The folders of the verdicts a submission can be kept for, as the format names them.
const std::vector<std::string_view>& submission_verdicts();

// What --submission VERDICT=PATH asks for, or the text of its refusal: a verdict among
// submission_verdicts(), a .cpp or .py file whose name the format allows.
struct SubmissionRequest {
    std::string verdict_folder;
    std::filesystem::path path;
};
std::optional<std::string> submission_refusal(std::string_view value, SubmissionRequest& request);

struct SubmissionGrade {
    bool earned = false;
    std::string summary; // grade-solution's summary line, or why the submission does not build
};

// Builds `submission` in `scratch` and grades it on the package folder `package` under its
// limits, expecting its verdict. Throws Failure as grade_solution does.
SubmissionGrade grade_submission(const Submission& submission, const PackageSettings& settings,
                                 const std::filesystem::path& package,
                                 const std::filesystem::path& scratch, ProcessRunner& runner);

} // namespace cases
