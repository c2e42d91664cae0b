// The stress loop with a scripted solution in place of processes: which inputs run under which
// limits, the report of a pass and of a failure word for word, and an interrupt between runs.
#include "case_files/case_format.hpp"
#include "case_files/judge_input.hpp"
#include "failure.hpp"
#include "stress/input_draws.hpp"
#include "stress/stress_loop.hpp"
#include "support/reference_tally.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace cases {
namespace {

using testing::TempFolder;
using Elements = std::vector<std::uint32_t>;

// Answers each input with its answer from the reference tally, except that an input with an
// element above 50 gets a best multiplicity too large by its element count, so that the verdicts on
// two inputs tell them apart; records what each run was given. Its runs take 10 ms of CPU per
// element, so that the figures tell the runs apart too. As the command "model" it answers every
// input right, and as "failing-model" it exits with status 3 on the inputs the solution gets
// wrong.
class ScriptedSolution final : public ProcessRunner {
public:
    std::vector<Elements> inputs; // of the solution's runs
    std::vector<Elements> model_inputs;
    std::vector<RunLimits> limits;
    int interrupted_from_check = 0; // the check from which on the stress loop is interrupted
    int checks = 0;
    std::optional<Elements> slow_on; // an input whose runs take a while

    void stop_if_interrupted() override {
        if (++checks == interrupted_from_check) {
            throw Failure("interrupted by SIGINT");
        }
    }

    RunReport run(const RunRequest& request) override {
        std::istringstream input(testing::read_file(request.input));
        const Elements elements = read_judge_input("input", input);
        if (elements == slow_on) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        const std::string& program = request.command.front();
        (program == "solution" ? inputs : model_inputs).push_back(elements);
        limits.push_back(request.limits);
        RunReport report;
        report.cpu_time = std::chrono::milliseconds(10 * static_cast<int>(elements.size()));
        report.peak_memory_bytes = 1 << 20;
        Answer answer = testing::reference_tally(elements);
        const bool large = std::any_of(elements.begin(), elements.end(),
                                       [](std::uint32_t element) { return element > 50; });
        if (large && program == "failing-model") {
            report.exit_status = 3;
            testing::write_file(request.output, "");
            return report;
        }
        if (large && program == "solution") {
            answer.best_multiplicity += static_cast<std::uint32_t>(elements.size());
        }
        testing::write_file(request.output, answer_file_text(answer));
        return report;
    }
};

struct Stressing {
    std::vector<std::string> report;
    std::vector<std::uint64_t> progress;
    bool passed = false;
};

Stressing stress(const StressSettings& settings, ScriptedSolution& solution) {
    const TempFolder scratch;
    Stressing result;
    result.passed = stress_solution(
        settings, solution, scratch.path(),
        [&](const std::string& line) { result.report.push_back(line); },
        [&](std::uint64_t done, std::size_t) { result.progress.push_back(done); });
    EXPECT_TRUE(scratch.names().empty()) << "scratch space left behind";
    return result;
}

StressSettings settings_of(std::uint64_t tries, std::uint64_t seed) {
    StressSettings settings;
    settings.tries = tries;
    settings.seed = seed;
    settings.time_limit = std::chrono::milliseconds(300);
    settings.memory_limit_mib = 64;
    settings.command = {"solution"};
    return settings;
}

// The tries are the seed's draws, each run once under grade-solution's limits of the settings.
TEST(StressLoop, RunsTheDrawsUnderTheLimitsAndReportsAPass) {
    ScriptedSolution solution;
    const auto small = [](const Elements& input) {
        return std::all_of(input.begin(), input.end(), [](std::uint32_t e) { return e <= 50; });
    };
    // A seed whose first tries are all small enough to pass.
    std::uint64_t seed = 0;
    std::vector<Elements> drawn;
    for (;; ++seed) {
        InputDraws draws(seed);
        drawn.clear();
        for (int index = 0; index < 5; ++index) {
            drawn.push_back(draws.next());
        }
        if (std::all_of(drawn.begin(), drawn.end(), small)) {
            break;
        }
    }
    const Stressing result = stress(settings_of(5, seed), solution);
    EXPECT_TRUE(result.passed);
    EXPECT_EQ(result.report, (std::vector<std::string>{
                                 "seed " + std::to_string(seed) + ", 5 tries",
                                 "all 5 tries passed",
                             }));
    EXPECT_EQ(result.progress, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(solution.inputs, drawn);
    GradingSettings grading;
    grading.time_limit = std::chrono::milliseconds(300);
    grading.memory_limit_mib = 64;
    const RunLimits expected = run_limits(grading);
    for (const RunLimits& limits : solution.limits) {
        EXPECT_EQ(limits.cpu_time, expected.cpu_time);
        EXPECT_EQ(limits.wall_time, expected.wall_time);
        EXPECT_EQ(limits.memory_bytes, std::uint64_t{64} << 20);
        EXPECT_EQ(limits.output_bytes, expected.output_bytes);
    }
}

TEST(StressLoop, ReportsAShrunkFailureWordForWord) {
    ScriptedSolution solution;
    const Stressing result = stress(settings_of(1000, 1), solution);
    EXPECT_FALSE(result.passed);
    ASSERT_GE(result.report.size(), 2U);
    const std::size_t runs = solution.inputs.size() - result.progress.size();
    const std::vector<std::string> tail(result.report.begin() + 2, result.report.end());
    const Elements& failing = solution.inputs[result.progress.size() - 1];
    const std::uint32_t best = testing::reference_tally(failing).best_multiplicity;
    EXPECT_EQ(result.report[1],
              "try " + std::to_string(result.progress.size()) + " of seed 1 fails on " +
                  std::to_string(failing.size()) +
                  (failing.size() == 1 ? " element" : " elements") +
                  ": wrong answer: line 1, token 1: '" + std::to_string(best + failing.size()) +
                  "', expected '" + std::to_string(best) + "', 0." +
                  (failing.size() < 10 ? "0" : "") + std::to_string(failing.size()) +
                  " s, 1.0 MiB");
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "shrunk in " + std::to_string(runs) + " runs to this input:",
                        "1",
                        "51 ",
                        "expected answer:",
                        "1",
                        "0 51 ",
                        "the solution on it: wrong answer: line 1, token 1: '2', expected '1', "
                        "0.01 s, 1.0 MiB",
                    }));
}

// --model: the second solution's output is the expected answer, on the same inputs under the same
// limits; a disagreement is shrunk as against the built-in model, and the model's own failure is
// reported as its own, on the unshrunk input, with the solution not run on it.
TEST(StressLoop, TakesTheExpectedAnswerFromAModelCommand) {
    const ScriptedSolution reference;
    ScriptedSolution built_in;
    const Stressing against_built_in = stress(settings_of(1000, 1), built_in);
    const struct {
        const char* model;
        bool passed;
        std::vector<std::string> report_after_seed; // "" takes the built-in model's line
    } table[] = {
        // The model that answers right: the same report, but for the answer in the model's own
        // form, its lines as they are.
        {"model",
         false,
         {"", "", "", "", "", "1", "0 51", ""}},
        // The solution as its own model agrees with itself, wrong as it is.
        {"solution", true, {"all 3 tries passed"}},
    };
    for (const auto& row : table) {
        ScriptedSolution solution;
        // Twenty elements take the reference tally a while: as few tries as show each row.
        StressSettings settings = settings_of(row.passed ? 3 : 1000, 1);
        settings.model_command = {row.model, "--its-flag"};
        const Stressing result = stress(settings, solution);
        EXPECT_EQ(result.passed, row.passed) << row.model;
        ASSERT_EQ(result.report.size(), row.report_after_seed.size() + 1) << row.model;
        EXPECT_EQ(result.report[0], "seed 1, " + std::to_string(settings.tries) + " tries");
        for (std::size_t index = 0; index < row.report_after_seed.size(); ++index) {
            const std::string& line = row.report_after_seed[index];
            EXPECT_EQ(result.report[index + 1],
                      line.empty() ? against_built_in.report[index + 1] : line)
                << row.model << ", line " << index + 1;
        }
        if (row.model == std::string("model")) {
            EXPECT_EQ(solution.model_inputs, solution.inputs);
        }
        for (const RunLimits& limits : solution.limits) {
            EXPECT_EQ(limits.memory_bytes, std::uint64_t{64} << 20);
        }
    }

    ScriptedSolution solution;
    StressSettings settings = settings_of(1000, 1);
    settings.model_command = {"failing-model"};
    const Stressing result = stress(settings, solution);
    EXPECT_FALSE(result.passed);
    const Elements& failing = solution.model_inputs.back();
    ASSERT_EQ(result.report.size(), 4U);
    EXPECT_EQ(result.report[1], "try " + std::to_string(solution.model_inputs.size()) +
                                    " of seed 1: the model fails on " +
                                    std::to_string(failing.size()) +
                                    " elements: runtime error: exit status 3, 0." +
                                    std::to_string(failing.size()) + " s, 1.0 MiB; this input:");
    EXPECT_EQ(result.report[2] + "\n" + result.report[3], input_file_text(failing));
    EXPECT_EQ(solution.inputs.size(), solution.model_inputs.size() - 1)
        << "the solution runs on the inputs the model answered only";
}

// A disagreement with a model is kept with the model's output as the answer file, as it is.
TEST(StressLoop, KeepsTheModelsOutputAsTheAnswer) {
    const TempFolder kept;
    ScriptedSolution solution;
    StressSettings settings = settings_of(1000, 1);
    settings.model_command = {"model"};
    settings.keep_folder = kept.path();
    const Stressing result = stress(settings, solution);
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.report.back(), "kept as .1.in and .1.out in " + kept.path().string());
    EXPECT_EQ(testing::read_file(kept.path() / ".1.in"), input_file_text(Elements{51}));
    EXPECT_EQ(testing::read_file(kept.path() / ".1.out"), answer_file_text({1, {0, 51}}));
}

// With several runners at once, the report and the shrinking are those of one runner for the
// same seed: the first failing try in the order of the tries, however the runs interleave. The
// first try of seed 1 fails, but slowly: the tries after it, which fail too, end first.
TEST(StressLoop, SeveralRunnersReportAsOne) {
    for (const std::uint64_t seed : {1, 2, 6}) {
        ScriptedSolution alone;
        const Stressing one = stress(settings_of(40, seed), alone);
        std::vector<std::unique_ptr<ScriptedSolution>> owned;
        std::vector<ProcessRunner*> runners;
        for (int index = 0; index < 4; ++index) {
            owned.push_back(std::make_unique<ScriptedSolution>());
            owned.back()->slow_on = InputDraws(seed).next();
            runners.push_back(owned.back().get());
        }
        const TempFolder scratch;
        std::vector<std::string> report;
        std::vector<std::uint64_t> progress;
        const bool passed = stress_solution(
            settings_of(40, seed), runners, scratch.path(),
            [&](const std::string& line) { report.push_back(line); },
            [&](std::uint64_t done, std::size_t) { progress.push_back(done); });
        EXPECT_EQ(passed, one.passed) << seed;
        EXPECT_EQ(report, one.report) << seed;
        EXPECT_GE(progress.size(), one.progress.size()) << seed;
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << seed;
        EXPECT_TRUE(scratch.names().empty()) << seed;
    }
}

// An expected answer of up to 20 sums is shown whole, as its file; of more, the first 20 and how
// many there are.
TEST(StressLoop, ShowsAnAnswerWholeUpToTwentySums) {
    Answer answer{1, {}};
    for (Sum sum = 0; sum < 20; ++sum) {
        answer.best_sums.push_back(sum);
    }
    const std::string twenty = answer_file_text(answer);
    EXPECT_EQ(shown_answer(answer), twenty);
    answer.best_sums.push_back(20);
    EXPECT_EQ(shown_answer(answer), twenty + "... (21 sums in all)");
}

// A signal that comes between two runs stops the loop before the next run.
TEST(StressLoop, AnInterruptBetweenRunsStopsIt) {
    ScriptedSolution solution;
    solution.interrupted_from_check = 3;
    EXPECT_THROW(stress(settings_of(1000, 1), solution), Failure);
    EXPECT_EQ(solution.inputs.size(), 3U);
}

} // namespace
} // namespace cases
