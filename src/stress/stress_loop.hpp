// stress-solution's work: draws inputs, runs the solution on each through a ProcessRunner and
// judges it against the model answer, computed here or by the setter's own second solution, on
// one runner or several at once, and on the first failure shrinks the input and reports it,
// keeping it as a case if asked.
#pragma once

#include "case_files/case_format.hpp"
#include "grading/grader.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cases {

struct StressSettings : LimitOptions {
    std::uint64_t tries = 1000;
    std::uint64_t seed = 0;
    std::optional<std::filesystem::path> keep_folder; // where the shrunk case goes, if anywhere
    std::vector<std::string> command;                 // the program, then its arguments
    // A second solution whose output is the expected answer, run as the solution is; the model
    // answer computed here if none.
    std::vector<std::string> model_command;
};

// Told before each try: how many are done, and the element count of the one about to run. With
// several runners, from any of their threads, one call at a time.
using TryProgress = std::function<void(std::uint64_t tries_done, std::size_t element_count)>;

// The expected answer as the report shows it: the answer file's text, and of more than 20 sums
// only the first 20 and their number.
std::string shown_answer(Answer answer);

// Runs the tries, as many at once as there are runners, each runner used by one thread only (the
// first by the calling thread, which shrinks a failing input with it too, the others each by a
// thread of its own); true when all of them pass. On a failure, the first in the order of the
// tries (so the same whatever the number of runners), the report says which try failed and how,
// the shrunk input, its expected answer, how the solution fails on it, and how many runs the
// shrinking took; then false. A model command that does not end cleanly is reported as the
// model's failure, with the input, unshrunk; then false too. Throws Failure as grade_solution
// does, and when the kept case cannot be written.
bool stress_solution(const StressSettings& settings, std::span<ProcessRunner* const> runners,
                     const std::filesystem::path& scratch_parent, const ReportLine& report,
                     const TryProgress& progress);

// With one runner, in the calling thread.
bool stress_solution(const StressSettings& settings, ProcessRunner& runner,
                     const std::filesystem::path& scratch_parent, const ReportLine& report,
                     const TryProgress& progress);

} // namespace cases
