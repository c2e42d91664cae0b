// stress-solution's work: draws inputs, runs the solution on each through a ProcessRunner and
// judges it against the model answer computed here, and on the first failure shrinks the input
// and reports it, keeping it as a case if asked.
#pragma once

#include "case_files/case_format.hpp"
#include "grading/grader.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cases {

struct StressSettings : LimitOptions {
    std::uint64_t tries = 1000;
    std::uint64_t seed = 0;
    std::optional<std::filesystem::path> keep_folder; // where the shrunk case goes, if anywhere
    std::vector<std::string> command;                 // the program, then its arguments
};

// Told before each try: how many are done, and the element count of the one about to run.
using TryProgress = std::function<void(std::uint64_t tries_done, std::size_t element_count)>;

// The expected answer as the report shows it: the answer file's text, and of more than 20 sums
// only the first 20 and their number.
std::string shown_answer(Answer answer);

// Runs the tries; true when all of them pass. On the first failure, the report says which try
// failed and how, the shrunk input, its expected answer, how the solution fails on it, and how
// many runs the shrinking took; then false. Throws Failure as grade_solution does, and when the
// kept case cannot be written.
bool stress_solution(const StressSettings& settings, ProcessRunner& runner,
                     const std::filesystem::path& scratch_parent, const ReportLine& report,
                     const TryProgress& progress);

} // namespace cases
