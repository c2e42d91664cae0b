// grade-solution's work: runs a command on every case of a case folder or a package, on one or
// more runners at once, and reports a verdict per case in case order and a summary, through
// ProcessRunners so that it is tested without processes.
#pragma once

#include "grading/isolation_report.hpp"
#include "command_line/limit_options.hpp"
#include "grading/process_runner.hpp"
#include "grading/verdict.hpp"
#include "system/temporary_folder_posix.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

inline constexpr std::uint64_t output_limit_bytes = std::uint64_t{64} << 20;

struct GradingSettings : LimitOptions {
    std::filesystem::path cases_folder = ".";
    std::uint64_t process_limit = default_process_limit; // processes and threads of a run
    std::vector<std::string> command; // the program, then its arguments
    std::optional<VerdictKind> expected; // what the solution must earn; accepted if none
    bool json = false;                   // JSON Lines instead of the text report
    std::vector<std::string> only_cases; // the names of the cases to grade; every case if none
    // A new folder that takes each run's standard output as NAME.out, if any.
    std::optional<std::filesystem::path> kept_outputs;
};

// One case to grade: its name in the report, its files, and how large its answer may be.
struct GradedCase {
    std::string name;
    std::filesystem::path input;
    std::filesystem::path answer;
    std::size_t answer_size_limit;
};

// The cases of a package (data/sample/NAME.in with NAME.ans, reported as "sample/NAME", then
// data/secret/NAME.in with NAME.ans, each folder in the order of its names) or
// of a case folder (".N.in" with ".N.out", in ascending N). Throws Failure for a folder without
// cases, or a case that lacks one of its files or whose number is too large.
std::vector<GradedCase> cases_to_grade(const std::filesystem::path& folder);

// Of `cases`, those named in `names`, in case order; all of them if `names` is empty. Throws
// Failure for a name that is none of theirs, naming those that are: "folder F has no case 31;
// its cases are 1, 2, 16-30".
std::vector<GradedCase> named_cases(std::vector<GradedCase> cases,
                                    const std::vector<std::string>& names,
                                    const std::filesystem::path& folder);

// Makes the folder that --keep-outputs names, which must be new. Throws Failure if it exists or
// cannot be made.
void make_kept_outputs_folder(const std::filesystem::path& folder);

// The CPU, memory and process limits of the settings, the wall-clock stop at three times the CPU
// limit (at least a second past it), and the output cap.
RunLimits run_limits(const GradingSettings& settings);

// A private folder for the captures and the working folders of the runs, removed with its content
// at the end as far as it can be. Throws Failure if it cannot be made.
class ScratchFolder : public TemporaryFolder {
public:
    // `program` starts the folder's name, so that a leftover tells whose it is.
    ScratchFolder(const std::filesystem::path& parent, const std::string& program);
};

// A runner's own part of the scratch space: the working folder of its runs and their output.
struct RunSlot {
    std::filesystem::path folder; // holds both
    std::filesystem::path working_folder;
    std::filesystem::path output;
};

// The slot numbered `index` in `scratch`. Throws Failure if it cannot be made.
RunSlot make_run_slot(const ScratchFolder& scratch, std::size_t index);

// Removes the slot once its runner has no run left, as far as it can be: what is left goes with
// the scratch folder.
void remove_run_slot(const RunSlot& slot);

struct JudgedRun {
    Verdict verdict;
    RunReport report;
};

// Runs `command` once on `input` in a fresh working folder of `slot`, removed afterwards, with
// `hidden` out of its sight, and judges it: by how it ended, then by comparing its output with
// `expected` token by token. With `kept_output`, the whole output is written there too, as a new
// file, whatever the verdict. Throws Failure as grade_solution does for a run, and when the kept
// output cannot be written or its name is taken.
JudgedRun judge_run(const std::vector<std::string>& command, const RunLimits& limits,
                    const std::filesystem::path& input, std::string_view expected,
                    ProcessRunner& runner, const RunSlot& slot,
                    const std::vector<std::filesystem::path>& hidden,
                    const std::optional<std::filesystem::path>& kept_output = std::nullopt);

// A run whose whole output is wanted: a second solution's, whose output is the expected answer.
struct CapturedRun {
    RunReport report;
    std::optional<Verdict> failure; // the verdict of an ending that was not clean, if so
    std::string output;             // all of it, when it ended cleanly
};

// Runs `command` once as judge_run does, and takes its whole output instead of judging it.
// Throws Failure as judge_run does.
CapturedRun capture_run(const std::vector<std::string>& command, const RunLimits& limits,
                        const std::filesystem::path& input, ProcessRunner& runner,
                        const RunSlot& slot, const std::vector<std::filesystem::path>& hidden);

// The system's folder for temporary files, or /tmp where it names none.
std::filesystem::path default_scratch_parent();

// Receives each report line, without its line end; throws Failure if it cannot be written.
using ReportLine = std::function<void(const std::string&)>;

// Where the runners serve no grading after this one, each is told its last run and ended as soon
// as its worker finds no case left, so that its end overlaps the other workers' last runs.
enum class RunnersAfter { kept, ended };

// Grades every case of cases_to_grade, as many at once as there are runners, each runner used by
// one thread only (the first by the calling thread, the others each by a thread of its own) and
// each run in a fresh working folder under `scratch_parent`, removed afterwards. Each case's line is reported as soon as every case before it is done. True when
// the solution's verdict is the expected one. Throws Failure for what cases_to_grade,
// named_cases and make_kept_outputs_folder refuse, an answer that cannot be read, a command that
// cannot be started, scratch space that cannot be made, an output that cannot be
// kept, or an interrupt of the grading (a runner's); the runs still going on end first.
bool grade_solution(const GradingSettings& settings, std::span<ProcessRunner* const> runners,
                    const std::filesystem::path& scratch_parent, const ReportLine& report,
                    RunnersAfter after = RunnersAfter::kept);

// With one runner, in the calling thread.
bool grade_solution(const GradingSettings& settings, ProcessRunner& runner,
                    const std::filesystem::path& scratch_parent, const ReportLine& report);

} // namespace cases
