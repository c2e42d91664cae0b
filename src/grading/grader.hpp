// grade-solution's work: runs a command on every case of a folder, reports a verdict per case as
// it finishes and a summary, through a ProcessRunner so that it is tested without processes.
#pragma once

#include "grading/process_runner.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cases {

inline constexpr std::uint64_t output_limit_bytes = std::uint64_t{64} << 20;

struct GradingSettings {
    std::filesystem::path cases_folder = ".";
    std::chrono::microseconds time_limit = std::chrono::seconds(2);
    std::uint64_t memory_limit_mib = 256;
    std::uint64_t process_limit = default_process_limit; // processes and threads of a run
    std::vector<std::string> command; // the program, then its arguments
};

// The CPU, memory and process limits of the settings, the wall-clock stop at three times the CPU
// limit (at least a second past it), and the output cap.
RunLimits run_limits(const GradingSettings& settings);

// Receives each report line, without its line end; throws Failure if it cannot be written.
using ReportLine = std::function<void(const std::string&)>;

// Grades every case ".N.in" with its ".N.out" in ascending N, each run in a fresh working folder
// under `scratch_parent`, removed afterwards. True when every case is accepted. Throws Failure
// for a folder without cases, a case that lacks one of its files, an answer that cannot be read,
// a command that cannot be started, scratch space that cannot be made or removed, or an
// interrupt of the grading (the runner's).
bool grade_solution(const GradingSettings& settings, ProcessRunner& runner,
                    const std::filesystem::path& scratch_parent, const ReportLine& report);

} // namespace cases
