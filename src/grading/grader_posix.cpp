/*
 * Grades a command on the cases of a folder or package, sharing them among as many workers as
 * there are runners or cases, whichever is fewer. Each worker has one runner and one slot of the
 * scratch folder; it takes a case index, runs the command, reads the capture once for both the
 * comparison and the kept copy, and hands the result to a shared report that puts the lines back
 * in case order. capture_run takes the same path for a single run but returns the output unjudged.
 * Trouble outside the solution is thrown as Failure, while a bad ending or output becomes a
 * verdict.
 */
#include "grading/grader.hpp"

#include "case_files/case_discovery.hpp"
#include "case_files/case_format.hpp"
#include "case_files/case_reader.hpp"
#include "case_files/package_layout.hpp"
#include "failure.hpp"
#include "grading/json_report.hpp"
#include "grading/token_compare.hpp"
#include "output/temporary_file.hpp"
#include "system/descriptor_posix.hpp"
#include "system/parallel_loop.hpp"
#include "system/system_reason.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace cases {

namespace {

constexpr std::size_t shown_error_bytes = 100;

std::uint64_t size_or_zero(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

std::string first_line_of(std::string_view text) {
    // Cutting one byte past the limit, not at it, leaves a long line over the limit when
    // shown_bytes gets it: 250 bytes without a line end arrive as 101.
    text = text.substr(0, std::min(text.size(), shown_error_bytes + 1));
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    return shown_bytes(text, shown_error_bytes);
}

// Hands the output capture of a run to `take` piece by piece, until `take` returns false or the
// capture ends: the one reader of the capture, whatever holds it.
void read_output_capture(const std::filesystem::path& path,
                         const std::function<bool(std::string_view)>& take) {
    // Takes its reason from errno, so it has to be called straight after the call that failed.
    const auto fail = [&] {
        throw Failure("cannot read the output capture " + display_path(path) + ": " +
                      system_reason(errno));
    };
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        fail();
    }
    // One buffer of 65536 bytes serves every piece, so a view given to take is valid only until
    // take returns.
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const ::ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail();
        }
        // A read of zero bytes is the end of the capture, and take is not called for it; an empty
        // capture thus never reaches take.
        if (got == 0 || !take({chunk.data(), static_cast<std::size_t>(got)})) {
            return;
        }
    }
}

// Reads the capture once for both: the comparison, if the output decides the verdict, and the
// kept copy, if one is asked for.
std::optional<TokenMismatch> compare_and_keep_output(const std::filesystem::path& capture,
                                                     std::optional<std::string_view> expected,
                                                     TemporaryFile* kept) {
    // Stays empty for a run whose ending already gave the verdict; the pieces then go to the kept
    // copy alone.
    std::optional<TokenComparer> comparer;
    if (expected) {
        comparer.emplace(*expected);
    }
    read_output_capture(capture, [&](std::string_view piece) {
        if (comparer && !comparer->decided()) {
            comparer->feed(piece);
        }
        if (kept != nullptr) {
            kept->write(piece);
        }
        // A kept copy needs the whole capture, even after the comparison is decided. Without one,
        // reading ends as soon as the comparer has decided, or after the first piece if there is
        // no comparer either.
        return kept != nullptr || (comparer && !comparer->decided());
    });
    // finish is needed even when no piece was fed, as an empty output may still lack expected
    // tokens.
    return comparer ? comparer->finish() : std::nullopt;
}

// Numbers in a row as one stretch, "16-30", so that a folder's fifteen generated cases take one
// word; names that are no plain numbers as they are.
std::string case_names_text(const std::vector<GradedCase>& cases) {
    // Borrows the parser of case file names: "16" is tried as ".16.in", and what the parser
    // refuses counts as no number.
    const auto number_of = [](const std::string& name) -> std::optional<int> {
        const auto parsed = parse_case_file_name("." + name + ".in");
        return parsed ? std::optional<int>(parsed->case_number) : std::nullopt;
    };
    std::string text;
    for (std::size_t index = 0; index < cases.size();) {
        std::size_t last = index;
        if (const auto first = number_of(cases[index].name)) {
            // An empty optional equals no int, so a name that is no number ends the stretch. For
            // 1, 2 and 16 to 30, the stretch from 1 reaches only 2.
            while (last + 1 < cases.size() &&
                   number_of(cases[last + 1].name) == *first + static_cast<int>(last + 1 - index)) {
                ++last;
            }
        }
        text += (text.empty() ? "" : ", ") + cases[index].name;
        // A stretch needs three names. For a pair, last goes back to index, so that the second
        // name gets its own turn: 1 and 2 print as "1, 2", then 16 to 30 as "16-30".
        if (last > index + 1) {
            text += "-" + cases[last].name;
        } else {
            last = index;
        }
        index = last + 1;
    }
    return text;
}

// The folder the grader was started from, or none where it is gone (the command's relative
// program then says so).
std::filesystem::path caller_folder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : folder;
}

// A run that has ended, and the verdict of its ending if that was not clean.
struct EndedRun {
    RunReport report;
    std::optional<Verdict> ending;
};

// Runs `command` once on `input` in a fresh working folder of `slot`, removed afterwards, where
// the run works in one.
EndedRun run_in_slot(const std::vector<std::string>& command, const RunLimits& limits,
                     const std::filesystem::path& input, ProcessRunner& runner,
                     const RunSlot& slot, const std::vector<std::filesystem::path>& hidden) {
    RunRequest request{command, slot.working_folder, input,  slot.output,
                       limits,  hidden,              caller_folder()};
    std::error_code error;
    // Asked once and remembered, so that the folder is removed exactly when it was made here.
    const bool working_folder = runner.uses_working_folder(request);
    // The folder must be new: create_directory returns false with no error if it exists, and files
    // left by an earlier run would then be in sight of this one.
    if (working_folder && !std::filesystem::create_directory(request.working_folder, error)) {
        throw Failure("cannot make the working folder " + request.working_folder.string() + ": " +
                      (error ? error.message() : "it exists"));
    }
    const RunReport report = runner.run(request);
    if (working_folder) {
        remove_folder_tree(request.working_folder, error);
    }
    // Still clear when no working folder was used. A failed removal has to stop the grading,
    // because the slot's next run needs the same path to be free.
    if (error) {
        throw Failure("cannot remove the working folder " + request.working_folder.string() + ": " +
                      error.message());
    }
    const RunTraces traces{size_or_zero(request.output), report.error_size,
                           first_line_of(report.error_start)};
    return {report, verdict_of_ending(report, limits, traces)};
}

std::vector<GradedCase> folder_cases(const std::filesystem::path& folder) {
    const CaseFolder listed = discover_cases(folder);
    // Meant as a case, but no case can have its number: grading around it would hide it.
    if (!listed.oversized.empty()) {
        throw Failure("folder " + folder.string() + ": " + listed.oversized.front() +
                      ": the case number is larger than " + std::to_string(max_case_number) +
                      ", so no case can be numbered so");
    }
    std::vector<GradedCase> cases;
    for (const DiscoveredCase& found : listed.cases) {
        const int number = found.case_number;
        if (found.has_input != found.has_answer) {
            throw Failure("folder " + folder.string() + ": case " + std::to_string(number) +
                          " has " +
                          (found.has_input ? input_file_name(number) : answer_file_name(number)) +
                          " but no " +
                          (found.has_input ? answer_file_name(number) + " (" +
                                                 answer_writing_command(number) + " writes it)"
                                           : input_file_name(number)));
        }
        cases.push_back({std::to_string(number), folder / input_file_name(number),
                         folder / answer_file_name(number),
                         max_answer_file_size(rules_of_case(number), max_element_count)});
    }
    if (cases.empty()) {
        throw Failure("folder " + folder.string() + " holds no cases (no .N.in with its .N.out)");
    }
    return cases;
}

// What a run must not see: the cases folder (one cover, whatever the number of cases; the
// command stays visible where it lies in it) and the grader's scratch space.
std::vector<std::filesystem::path> hidden_paths(const GradingSettings& settings,
                                                const ScratchFolder& scratch) {
    return {settings.cases_folder, scratch.path()};
}

CaseResult grade_case(const GradingSettings& settings, const RunLimits& limits,
                      const GradedCase& graded, ProcessRunner& runner, const RunSlot& slot,
                      const std::vector<std::filesystem::path>& hidden) {
    const std::string answer_name = display_path(graded.answer.filename());
    // Read before the run, so that an unreadable answer fails without spending one.
    const std::string expected =
        PlatformFiles().load(graded.answer, answer_name, graded.answer_size_limit);
    std::optional<std::filesystem::path> kept_output;
    if (settings.kept_outputs) {
        kept_output = *settings.kept_outputs / (graded.name + ".out");
    }
    JudgedRun judged = judge_run(settings.command, limits, graded.input, expected, runner, slot,
                                 hidden, kept_output);
    return {graded.name, std::move(judged.verdict), judged.report};
}

// The results as they come, from any worker, and the report lines in case order: each as soon as
// every case before it is done.
class OrderedReport {
public:
    // One empty place per case is made up front, so workers can fill them in any order. The
    // settings and the report function are held by reference and must outlive this object.
    OrderedReport(std::size_t cases, const GradingSettings& settings, const ReportLine& report)
        : done_(cases), settings_(settings), report_(report) {}

    void add(std::size_t index, CaseResult result) {
        // The lock is held while report_ is called too, so two workers cannot mix their lines or
        // report out of order.
        const std::lock_guard lock(mutex_);
        done_[index] = std::move(result);
        // With three cases, index 1 done first prints nothing, as next_ is 0 and that place is
        // empty. When index 0 comes, both lines are printed and next_ stops at 2.
        for (; next_ < done_.size() && done_[next_]; ++next_) {
            report_(settings_.json ? case_json_line(*done_[next_]) : case_line(*done_[next_]));
        }
    }

    // Once every case is done.
    std::vector<CaseResult> results() {
        std::vector<CaseResult> results;
        // Moves the results out, so it is good for one call, and dereferences every place, so none
        // may be empty. It takes no lock and must run after the workers are done.
        for (auto& result : done_) {
            results.push_back(std::move(*result));
        }
        return results;
    }

private:
    std::mutex mutex_;
    std::vector<std::optional<CaseResult>> done_;
    std::size_t next_ = 0;
    const GradingSettings& settings_;
    const ReportLine& report_;
};

// What the workers share: the next case to take, and the first failure, after which none takes
// another.
} // namespace

ScratchFolder::ScratchFolder(const std::filesystem::path& parent, const std::string& program)
    : TemporaryFolder(parent / (program + "-"),
                      "cannot make a temporary folder in " + parent.string()) {}

std::filesystem::path default_scratch_parent() {
    std::error_code error;
    const auto parent = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : parent;
}

RunSlot make_run_slot(const ScratchFolder& scratch, std::size_t index) {
    const std::filesystem::path root = scratch.path() / std::to_string(index);
    std::error_code error;
    if (!std::filesystem::create_directory(root, error)) {
        throw Failure("cannot make the folder " + root.string() + ": " +
                      (error ? error.message() : "it exists"));
    }
    // The working folder is only named here, because run_in_slot makes it anew for each run that
    // works in one. The output path stays the same from run to run, so a capture has to be read
    // before the slot's next run.
    return {root, root / "work", root / "output"};
}

void remove_run_slot(const RunSlot& slot) {
    std::error_code ignored;
    remove_folder_tree(slot.folder, ignored);
}

JudgedRun judge_run(const std::vector<std::string>& command, const RunLimits& limits,
                    const std::filesystem::path& input, std::string_view expected,
                    ProcessRunner& runner, const RunSlot& slot,
                    const std::vector<std::filesystem::path>& hidden,
                    const std::optional<std::filesystem::path>& kept_output) {
    const EndedRun ended = run_in_slot(command, limits, input, runner, slot, hidden);
    std::optional<TemporaryFile> kept;
    if (kept_output) {
        // A package's sample "sample/01" keeps its output in a folder of the samples' own.
        std::error_code error;
        std::filesystem::create_directories(kept_output->parent_path(), error);
        if (error) {
            throw Failure("cannot make the folder " + display_path(kept_output->parent_path()) +
                          ": " + error.message());
        }
        kept.emplace(*kept_output, display_path(*kept_output));
    }
    // After an ending with its own verdict, no expected text is passed, but the output is still
    // copied if it is to be kept.
    const auto mismatch = compare_and_keep_output(
        slot.output, ended.ending ? std::nullopt : std::optional<std::string_view>(expected),
        kept ? &*kept : nullptr);
    // Committed ahead of the verdicts below, so that the copy is kept whichever of them is
    // returned.
    if (kept && !kept->commit_new()) {
        throw Failure("cannot keep the output as " + display_path(*kept_output) +
                      ": the name is taken");
    }
    if (ended.ending) {
        return {*ended.ending, ended.report};
    }
    if (mismatch) {
        return {{VerdictKind::wrong_answer, mismatch->description()}, ended.report};
    }
    return {{VerdictKind::accepted, ""}, ended.report};
}

CapturedRun capture_run(const std::vector<std::string>& command, const RunLimits& limits,
                        const std::filesystem::path& input, ProcessRunner& runner,
                        const RunSlot& slot, const std::vector<std::filesystem::path>& hidden) {
    EndedRun ended = run_in_slot(command, limits, input, runner, slot, hidden);
    CapturedRun captured{ended.report, std::move(ended.ending), ""};
    // A failed run leaves output empty, so callers must look at failure before they use it.
    if (!captured.failure) {
        read_output_capture(slot.output, [&](std::string_view piece) {
            captured.output += piece;
            return true;
        });
    }
    return captured;
}

std::vector<GradedCase> named_cases(std::vector<GradedCase> cases,
                                    const std::vector<std::string>& names,
                                    const std::filesystem::path& folder) {
    if (names.empty()) {
        return cases;
    }
    // Every name is checked before any case is erased, so that the message can list the whole
    // folder.
    for (const std::string& name : names) {
        if (std::none_of(cases.begin(), cases.end(),
                         [&](const GradedCase& graded) { return graded.name == name; })) {
            throw Failure("folder " + display_path(folder) + " has no case " + name +
                          "; its cases are " + case_names_text(cases));
        }
    }
    // Erasing keeps the order of the cases, whatever the order of names, and a name given twice
    // still selects its case once.
    std::erase_if(cases, [&](const GradedCase& graded) {
        return std::find(names.begin(), names.end(), graded.name) == names.end();
    });
    return cases;
}

void make_kept_outputs_folder(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error)) {
        throw Failure("cannot make the folder " + display_path(folder) + " for the outputs: " +
                      (error ? error.message() : "it exists, and --keep-outputs takes a new one"));
    }
}

std::vector<GradedCase> cases_to_grade(const std::filesystem::path& folder) {
    if (is_zipped_package(folder)) {
        throw Failure(zipped_package_advice(folder));
    }
    if (!is_package_folder(folder)) {
        return folder_cases(folder);
    }
    std::vector<GradedCase> cases;
    for (const PackageCase& found : discover_package_cases(folder)) {
        const std::filesystem::path data = folder / found.data_folder;
        const std::string& name = found.name;
        // Named as judges name them: a sample apart from the secret case of the same name.
        const std::string shown = found.data_folder == package_sample_folder ? "sample/" + name : name;
        // A package's answers follow no case rules: the output limit bounds what can match.
        cases.push_back({shown, data / (name + std::string(package_input_suffix)),
                         data / (name + std::string(package_answer_suffix)),
                         static_cast<std::size_t>(output_limit_bytes)});
    }
    return cases;
}

RunLimits run_limits(const GradingSettings& settings) {
    // The second term wins below a limit of half a second: 300 ms gives 1300 ms, while 1 s gives 3
    // s, not 2 s.
    const auto wall =
        std::max(settings.time_limit * 3, settings.time_limit + std::chrono::seconds(1));
    return {settings.time_limit, wall, settings.memory_limit_mib << 20, output_limit_bytes,
            settings.process_limit};
}

bool grade_solution(const GradingSettings& settings, std::span<ProcessRunner* const> runners,
                    const std::filesystem::path& scratch_parent, const ReportLine& report,
                    RunnersAfter after) {
    const bool ending = after == RunnersAfter::ended;
    // Chosen before any folder is made, so that a wrong case name leaves nothing behind.
    const std::vector<GradedCase> cases = named_cases(
        cases_to_grade(settings.cases_folder), settings.only_cases, settings.cases_folder);
    const RunLimits limits = run_limits(settings);
    if (settings.kept_outputs) {
        make_kept_outputs_folder(*settings.kept_outputs);
    }
    // Outlives the workers and is destroyed on a throw as well, so what a slot could not remove
    // gets another try.
    const ScratchFolder scratch(scratch_parent, "grade-solution");
    // With 8 runners and 3 cases, 3 workers start and 5 runners get no case.
    const std::size_t workers = std::min(runners.size(), cases.size());
    std::vector<RunSlot> slots;
    for (std::size_t index = 0; index < workers; ++index) {
        slots.push_back(make_run_slot(scratch, index));
    }
    const auto hidden = hidden_paths(settings, scratch);
    OrderedReport ordered(cases.size(), settings, report);
    run_in_parallel(cases.size(), workers, [&](std::size_t worker, const auto& take) {
        while (const auto index = take()) {
            // The worker that takes the final index is the one to know that no case is left, so it
            // tells its runner before that run starts. With 5 cases this is index 4.
            if (ending && *index + 1 == cases.size()) {
                runners[worker]->next_run_is_last(); // no case is left to take
            }
            CaseResult result = grade_case(settings, limits, cases[*index], *runners[worker],
                                           slots[worker], hidden);
            // An interrupt seen here throws before add, so the result of a run it may have cut
            // short is not reported.
            runners[worker]->stop_if_interrupted();
            ordered.add(*index, std::move(result));
        }
        // Each worker's end while the others still run, not all after them: the runner's, which
        // goes on meanwhile, and its slot's.
        if (ending) {
            // The runner is ended first, since its slot may be removed only once no run uses it.
            runners[worker]->end_runs();
        }
        remove_run_slot(slots[worker]);
    });
    // Catches an interrupt that came after the last check, before the summary is reported. Reading
    // runners[0] also means that the span may not be empty.
    runners[0]->stop_if_interrupted();
    const std::vector<CaseResult> results = ordered.results();
    report(settings.json ? summary_json_line(results, settings.expected)
                         : summary_line(results, limits, settings.expected));
    // If wrong_answer is expected, a solution judged wrong_answer returns true, and an accepted
    // one returns false.
    return solution_verdict(results) == settings.expected.value_or(VerdictKind::accepted);
}

bool grade_solution(const GradingSettings& settings, ProcessRunner& runner,
                    const std::filesystem::path& scratch_parent, const ReportLine& report) {
    ProcessRunner* const runners[] = {&runner};
    return grade_solution(settings, runners, scratch_parent, report);
}

} // namespace cases
