/*
 * Draws inputs from the seed one at a time, runs the solution on each and compares its output with
 * an answer computed here. The first verdict other than accepted ends the loop: the same
 * TrialRunner then serves as the shrinker's check, and the shrunk input is reported and, if asked,
 * kept. All runs share one scratch folder and one input file, which each run overwrites, so they
 * must follow one another.
 */
#include "stress/stress_loop.hpp"

#include "case_files/case_discovery.hpp"
#include "case_files/case_format.hpp"
#include "failure.hpp"
#include "stress/input_draws.hpp"
#include "stress/input_shrinker.hpp"
#include "stress/kept_case.hpp"
#include "system/descriptor_posix.hpp"
#include "system/system_reason.hpp"
#include "tally/relation_tally.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace cases {

namespace {

// Of a long answer the report shows this many sums; the kept case has them all.
constexpr std::size_t shown_sums = 20;

// One run of the solution on an input of its own, judged against the model answer.
class TrialRunner {
public:
    // The slot, the hidden folders and the input path are all made from scratch_, so scratch_ must
    // stay declared before them: members are initialised in the order of their declaration, not of
    // this list.
    TrialRunner(const StressSettings& settings, ProcessRunner& runner,
                const std::filesystem::path& scratch_parent)
        : command_(settings.command), limits_(run_limits(grading_settings(settings))),
          runner_(runner), scratch_(scratch_parent, "stress-solution"),
          slot_(make_run_slot(scratch_, 0)), input_(scratch_.path() / "input") {}

    Verdict judge(std::span<const std::uint32_t> elements) {
        write_input(elements);
        const std::string expected = answer_file_text(model_answer(elements));
        Verdict verdict = judge_run(command_, limits_, input_, expected, runner_, slot_, hidden_).verdict;
        // Asked after every run, those of the shrinking included, as they come through here too.
        runner_.stop_if_interrupted();
        return verdict;
    }

    Answer model_answer(std::span<const std::uint32_t> elements) {
        return tally_.count(elements, Listing::full);
    }

private:
    static GradingSettings grading_settings(const StressSettings& settings) {
        GradingSettings grading;
        // Copies only the limits, the base that both settings types share; the other grading
        // fields keep their defaults.
        static_cast<LimitOptions&>(grading) = settings;
        return grading;
    }

    void write_input(std::span<const std::uint32_t> elements) {
        const auto fail = [&] {
            throw Failure("cannot write the input " + display_path(input_) + ": " +
                          system_reason(errno));
        };
        const std::string text = input_file_text(elements);
        // Truncating matters because the file is reused: a 3-element input written after one of 20
        // must not keep the tail of the longer one.
        Descriptor file(::open(input_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.get() < 0) {
            fail();
        }
        for (std::string_view rest = text; !rest.empty();) {
            const ::ssize_t written = ::write(file.get(), rest.data(), rest.size());
            // A write may take only part of the text, so the loop goes on with what is left; one
            // interrupted by a signal is simply repeated.
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                fail();
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        // Closed by hand because close can report a write error that came late; release gives up
        // ownership first, so the descriptor is not closed a second time.
        if (::close(file.release()) != 0) {
            fail();
        }
    }

    std::vector<std::string> command_;
    RunLimits limits_;
    ProcessRunner& runner_;
    ScratchFolder scratch_;
    RunSlot slot_;
    std::vector<std::filesystem::path> hidden_{scratch_.path()}; // the input's folder
    std::filesystem::path input_;
    RelationTally tally_;
};

// "1 try", "20 tries".
std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The lines of a case file's text, without their line ends.
void report_text(std::string_view text, const ReportLine& report) {
    while (!text.empty()) {
        const std::size_t end = text.find(line_end);
        report(std::string(text.substr(0, end)));
        // A last line without a line end is reported too, such as the note that shown_answer
        // appends.
        text = end == std::string_view::npos ? "" : text.substr(end + line_end.size());
    }
}

} // namespace

std::string shown_answer(Answer answer) {
    const std::size_t sum_count = answer.best_sums.size();
    const bool shortened = sum_count > shown_sums;
    // The answer came by value, so cutting it leaves the caller's copy whole for the kept case.
    // With 25 sums the text has the first 20 and "... (25 sums in all)"; with exactly 20 there is
    // no note.
    if (shortened) {
        answer.best_sums.resize(shown_sums);
    }
    std::string text = answer_file_text(answer);
    if (shortened) {
        text += "... (" + std::to_string(sum_count) + " sums in all)";
    }
    return text;
}

bool stress_solution(const StressSettings& settings, ProcessRunner& runner,
                     const std::filesystem::path& scratch_parent, const ReportLine& report,
                     const TryProgress& progress) {
    if (settings.keep_folder) {
        discover_cases(*settings.keep_folder); // a folder that cannot take the case fails first
    }
    TrialRunner trials(settings, runner, scratch_parent);
    InputDraws draws(settings.seed);
    report("seed " + std::to_string(settings.seed) + ", " +
           counted(settings.tries, "try", "tries"));
    for (std::uint64_t done = 0; done < settings.tries; ++done) {
        // One draw per try and none while shrinking, so the seed and the try's number settle its
        // input.
        std::vector<std::uint32_t> elements = draws.next();
        progress(done, elements.size());
        const Verdict verdict = trials.judge(elements);
        if (verdict.kind == VerdictKind::accepted) {
            continue;
        }
        report("try " + std::to_string(done + 1) + " of seed " + std::to_string(settings.seed) +
               " fails on " + counted(elements.size(), "element", "elements") + ": " +
               verdict.description());
        // Stays as it is if no smaller input fails; otherwise it follows the shrinker, which
        // adopts a candidate whenever the check returns true. Either way it ends up describing the
        // shrunk input.
        Verdict last_failure = verdict;
        const ShrunkInput shrunk =
            shrink_input(std::move(elements), [&](std::span<const std::uint32_t> candidate) {
                Verdict judged = trials.judge(candidate);
                // A candidate that fails in another way counts as passing, so that the shrinking
                // does not drift to a different fault. Only the kind is compared; the description
                // may change.
                if (judged.kind != verdict.kind) {
                    return false;
                }
                last_failure = std::move(judged);
                return true;
            });
        report("shrunk in " + counted(shrunk.runs, "run", "runs") + " to this input:");
        report_text(input_file_text(shrunk.elements), report);
        const Answer expected = trials.model_answer(shrunk.elements);
        report("expected answer:");
        report_text(shown_answer(expected), report);
        report("the solution on it: " + last_failure.description());
        if (settings.keep_folder) {
            const int number = keep_case(*settings.keep_folder, shrunk.elements, expected);
            report("kept as " + input_file_name(number) + " and " + answer_file_name(number) +
                   " in " + display_path(*settings.keep_folder));
        }
        return false;
    }
    // With 0 tries the loop never runs, and this reports "all 0 tries passed".
    report(settings.tries == 1 ? "the try passed"
                               : "all " + counted(settings.tries, "try", "tries") + " passed");
    return true;
}

} // namespace cases
