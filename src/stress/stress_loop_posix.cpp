#include "stress/stress_loop.hpp"

#include "case_files/case_discovery.hpp"
#include "case_files/case_format.hpp"
#include "case_files/judge_input.hpp"
#include "failure.hpp"
#include "grading/token_compare.hpp"
#include "stress/input_draws.hpp"
#include "stress/input_shrinker.hpp"
#include "stress/kept_case.hpp"
#include "system/descriptor_posix.hpp"
#include "system/system_reason.hpp"
#include "tally/relation_tally.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace cases {

namespace {

// Of a long answer the report shows this many sums (or tokens of a line of the model's
// output); the kept case has them all.
constexpr std::size_t shown_sums = 20;
// Of the model's output, the report shows this many lines.
constexpr std::size_t shown_lines = 10;

// One try judged: the solution's verdict and figures, or the model's when it failed, and the
// expected answer's text.
struct Trial {
    Verdict verdict;
    RunReport report;
    bool model_failed = false; // then verdict and report are the model's, and the solution did not run
    std::string expected;
};

// Runs the solution on inputs of its own, judged against the model answer; one per runner.
class TrialRunner {
public:
    TrialRunner(const StressSettings& settings, ProcessRunner& runner,
                const ScratchFolder& scratch, std::size_t index)
        : settings_(settings), limits_(run_limits(grading_settings(settings))), runner_(runner),
          slot_(make_run_slot(scratch, index)),
          input_(scratch.path() / ("input-" + std::to_string(index))),
          hidden_{scratch.path()} {}

    Trial judge(std::span<const std::uint32_t> elements) {
        write_input(elements);
        Trial trial;
        if (settings_.model_command.empty()) {
            trial.expected = answer_file_text(tally_.count(elements, Listing::full));
        } else {
            CapturedRun model =
                capture_run(settings_.model_command, limits_, input_, runner_, slot_, hidden_);
            runner_.stop_if_interrupted();
            if (model.failure) {
                return {std::move(*model.failure), model.report, true, ""};
            }
            trial.expected = std::move(model.output);
        }
        JudgedRun judged = judge_run(settings_.command, limits_, input_, trial.expected, runner_,
                                     slot_, hidden_);
        runner_.stop_if_interrupted();
        trial.verdict = std::move(judged.verdict);
        trial.report = judged.report;
        return trial;
    }

private:
    static GradingSettings grading_settings(const StressSettings& settings) {
        GradingSettings grading;
        static_cast<LimitOptions&>(grading) = settings;
        return grading;
    }

    void write_input(std::span<const std::uint32_t> elements) {
        const auto fail = [&] {
            throw Failure("cannot write the input " + display_path(input_) + ": " +
                          system_reason(errno));
        };
        const std::string text = input_file_text(elements);
        Descriptor file(::open(input_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.get() < 0) {
            fail();
        }
        for (std::string_view rest = text; !rest.empty();) {
            const ::ssize_t written = ::write(file.get(), rest.data(), rest.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                fail();
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        if (::close(file.release()) != 0) {
            fail();
        }
    }

    const StressSettings& settings_;
    RunLimits limits_;
    ProcessRunner& runner_;
    RunSlot slot_;
    std::filesystem::path input_;
    std::vector<std::filesystem::path> hidden_; // the scratch space, the inputs' folder
    RelationTally tally_;
};

// What the runners share: the draws in their order, and the first failing try so far. A runner
// takes no try after it, but those before it still run: one of them may fail too, and the first
// failure in the order of the tries is the one reported.
class TryQueue {
public:
    TryQueue(const StressSettings& settings, const TryProgress& progress)
        : draws_(settings.seed), tries_(settings.tries), progress_(progress) {}

    struct Taken {
        std::uint64_t index;
        std::vector<std::uint32_t> elements;
    };

    std::optional<Taken> take() {
        const std::lock_guard lock(mutex_);
        if (failure_ || next_ >= tries_ || (first_failing_ && next_ > first_failing_->index)) {
            return std::nullopt;
        }
        Taken taken{next_++, draws_.next()};
        progress_(done_, taken.elements.size());
        return taken;
    }

    void finish(Taken taken, Trial trial) {
        const std::lock_guard lock(mutex_);
        ++done_;
        const bool failed = trial.model_failed || trial.verdict.kind != VerdictKind::accepted;
        if (failed && (!first_failing_ || taken.index < first_failing_->index)) {
            first_failing_ = Failing{taken.index, std::move(taken.elements), std::move(trial)};
        }
    }

    void fail(std::exception_ptr error) {
        const std::lock_guard lock(mutex_);
        if (!failure_) {
            failure_ = std::move(error);
        }
    }

    struct Failing {
        std::uint64_t index;
        std::vector<std::uint32_t> elements;
        Trial trial;
    };

    // Once every runner is done: the first failing try, if any; rethrows a runner's failure.
    std::optional<Failing> outcome() {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return std::move(first_failing_);
    }

private:
    std::mutex mutex_;
    InputDraws draws_;
    std::uint64_t tries_;
    std::uint64_t next_ = 0;
    std::uint64_t done_ = 0;
    std::optional<Failing> first_failing_;
    std::exception_ptr failure_;
    const TryProgress& progress_;
};

void try_on(TrialRunner& trials, TryQueue& queue) {
    try {
        while (auto taken = queue.take()) {
            Trial trial = trials.judge(taken->elements);
            queue.finish(std::move(*taken), std::move(trial));
        }
    } catch (...) {
        queue.fail(std::current_exception());
    }
}

// "1 try", "20 tries".
std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The lines of a text, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = end == std::string_view::npos ? "" : text.substr(end + 1);
    }
    return lines;
}

void report_text(std::string_view text, const ReportLine& report) {
    for (const std::string_view line : lines_of(text)) {
        report(std::string(line));
    }
}

// The model's output as the report shows it: its first lines, each with its first tokens, and
// what is left out counted; bytes a line cannot show escaped.
void report_model_output(std::string_view text, const ReportLine& report) {
    const std::vector<std::string_view> lines = lines_of(text);
    for (std::size_t index = 0; index < lines.size() && index < shown_lines; ++index) {
        std::string shown;
        std::size_t tokens = 0;
        std::string_view rest = lines[index];
        while (!rest.empty()) {
            const auto start = std::find_if_not(rest.begin(), rest.end(), is_judge_whitespace);
            const auto end = std::find_if(start, rest.end(), is_judge_whitespace);
            if (start == end) {
                break;
            }
            if (++tokens <= shown_sums) {
                const std::string_view token(&*start, static_cast<std::size_t>(end - start));
                shown += (shown.empty() ? "" : " ") +
                         shown_bytes(token, TokenComparer::shown_token_bytes);
            }
            rest.remove_prefix(static_cast<std::size_t>(end - rest.begin()));
        }
        if (tokens > shown_sums) {
            shown += " ... (" + std::to_string(tokens) + " tokens on the line)";
        }
        report(shown);
    }
    if (lines.size() > shown_lines) {
        report("... (" + counted(lines.size(), "line", "lines") + " in all)");
    }
}

std::string try_name(std::uint64_t index, std::uint64_t seed) {
    return "try " + std::to_string(index + 1) + " of seed " + std::to_string(seed);
}

} // namespace

std::string shown_answer(Answer answer) {
    const std::size_t sum_count = answer.best_sums.size();
    const bool shortened = sum_count > shown_sums;
    if (shortened) {
        answer.best_sums.resize(shown_sums);
    }
    std::string text = answer_file_text(answer);
    if (shortened) {
        text += "... (" + std::to_string(sum_count) + " sums in all)";
    }
    return text;
}

bool stress_solution(const StressSettings& settings, std::span<ProcessRunner* const> runners,
                     const std::filesystem::path& scratch_parent, const ReportLine& report,
                     const TryProgress& progress) {
    if (settings.keep_folder) {
        discover_cases(*settings.keep_folder); // a folder that cannot take the case fails first
    }
    const ScratchFolder scratch(scratch_parent, "stress-solution");
    std::vector<std::unique_ptr<TrialRunner>> trials;
    const auto workers = static_cast<std::size_t>(
        std::min<std::uint64_t>(runners.size(), settings.tries));
    for (std::size_t index = 0; index < workers; ++index) {
        trials.push_back(std::make_unique<TrialRunner>(settings, *runners[index], scratch, index));
    }
    report("seed " + std::to_string(settings.seed) + ", " +
           counted(settings.tries, "try", "tries"));
    TryQueue queue(settings, progress);
    {
        // The first runner tries in this thread, which shrinks with it afterwards; each of the
        // others in a thread of its own, which may make the runner at its first run.
        std::vector<std::jthread> threads;
        for (std::size_t index = 1; index < trials.size(); ++index) {
            threads.emplace_back([&queue, &runner = *trials[index]] { try_on(runner, queue); });
        }
        try_on(*trials[0], queue);
    }
    std::optional<TryQueue::Failing> failing = queue.outcome();
    if (!failing) {
        report(settings.tries == 1 ? "the try passed"
                                   : "all " + counted(settings.tries, "try", "tries") + " passed");
        return true;
    }
    const Trial& first = failing->trial;
    const std::string elements_text = counted(failing->elements.size(), "element", "elements");
    if (first.model_failed) {
        report(try_name(failing->index, settings.seed) + ": the model fails on " + elements_text +
               ": " + verdict_with_figures(first.verdict, first.report) + "; this input:");
        report_text(input_file_text(failing->elements), report);
        return false;
    }
    report(try_name(failing->index, settings.seed) + " fails on " + elements_text + ": " +
           verdict_with_figures(first.verdict, first.report));
    // The shrinking runs one candidate at a time, each decided by the last: the same steps with
    // any number of runners.
    TrialRunner& shrinking = *trials[0];
    Trial last_failure = first;
    const ShrunkInput shrunk =
        shrink_input(failing->elements, [&](std::span<const std::uint32_t> candidate) {
            Trial judged = shrinking.judge(candidate);
            if (judged.model_failed || judged.verdict.kind != first.verdict.kind) {
                return false;
            }
            last_failure = std::move(judged);
            return true;
        });
    report("shrunk in " + counted(shrunk.runs, "run", "runs") + " to this input:");
    report_text(input_file_text(shrunk.elements), report);
    // The last failure is the shrunk input's: the shrinker ends on the last candidate it took.
    report("expected answer:");
    std::optional<Answer> computed;
    if (settings.model_command.empty()) {
        computed = RelationTally().count(shrunk.elements, Listing::full);
        report_text(shown_answer(*computed), report);
    } else {
        report_model_output(last_failure.expected, report);
    }
    report("the solution on it: " + verdict_with_figures(last_failure.verdict, last_failure.report));
    if (settings.keep_folder) {
        const int number =
            computed ? keep_case(*settings.keep_folder, shrunk.elements, *computed)
                     : keep_case(*settings.keep_folder, shrunk.elements, last_failure.expected);
        report("kept as " + input_file_name(number) + " and " + answer_file_name(number) +
               " in " + display_path(*settings.keep_folder));
    }
    return false;
}

bool stress_solution(const StressSettings& settings, ProcessRunner& runner,
                     const std::filesystem::path& scratch_parent, const ReportLine& report,
                     const TryProgress& progress) {
    ProcessRunner* const runners[] = {&runner};
    return stress_solution(settings, runners, scratch_parent, report, progress);
}

} // namespace cases
