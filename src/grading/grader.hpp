// grade-solution's work: runs a command on every case of a folder, reports a verdict per case as
// it finishes and a summary, through a ProcessRunner so that it is tested without processes.
#pragma once

#include "grading/process_runner.hpp"
#include "grading/verdict.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

inline constexpr std::uint64_t output_limit_bytes = std::uint64_t{64} << 20;

struct GradingSettings {
    std::filesystem::path cases_folder = ".";
    std::chrono::microseconds time_limit = std::chrono::seconds(2);
    std::uint64_t memory_limit_mib = 256;
    std::vector<std::string> command; // the program, then its arguments
};

// The CPU limit and memory limit of the settings, the wall-clock stop at three times the CPU
// limit (at least a second past it), and the output cap.
RunLimits run_limits(const GradingSettings& settings);

// A private folder for the captures and the working folders of the runs, removed with its content
// at the end. Throws Failure if it cannot be made.
class ScratchFolder {
public:
    // `program` starts the folder's name, so that a leftover tells whose it is.
    ScratchFolder(const std::filesystem::path& parent, const std::string& program);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct JudgedRun {
    Verdict verdict;
    RunReport report;
};

// Runs `command` once on `input` in a fresh working folder under `scratch`, removed afterwards,
// and judges it: by how it ended, then by comparing its output with `expected` token by token.
// Throws Failure as grade_solution does for a run.
JudgedRun judge_run(const std::vector<std::string>& command, const RunLimits& limits,
                    const std::filesystem::path& input, std::string_view expected,
                    ProcessRunner& runner, const ScratchFolder& scratch);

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
