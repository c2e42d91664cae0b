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

namespace cases {
namespace {

using testing::TempFolder;
using Elements = std::vector<std::uint32_t>;

// Answers each input with its answer from the reference tally, except that an input with an
// element above 50 gets a best multiplicity too large by its element count, so that the verdicts on
// two inputs tell them apart; records what each run was given.
class ScriptedSolution final : public ProcessRunner {
public:
    std::vector<Elements> inputs;
    std::vector<RunLimits> limits;
    int interrupted_from_check = 0; // the check from which on the stress loop is interrupted
    int checks = 0;

    void stop_if_interrupted() override {
        if (++checks == interrupted_from_check) {
            throw Failure("interrupted by SIGINT");
        }
    }

    RunReport run(const RunRequest& request) override {
        std::istringstream input(testing::read_file(request.input));
        inputs.push_back(read_judge_input("input", input));
        limits.push_back(request.limits);
        Answer answer = testing::reference_tally(inputs.back());
        if (std::any_of(inputs.back().begin(), inputs.back().end(),
                        [](std::uint32_t element) { return element > 50; })) {
            answer.best_multiplicity += static_cast<std::uint32_t>(inputs.back().size());
        }
        testing::write_file(request.output, answer_file_text(answer));
        return {};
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
                  "', expected '" + std::to_string(best) + "'");
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "shrunk in " + std::to_string(runs) + " runs to this input:",
                        "1",
                        "51 ",
                        "expected answer:",
                        "1",
                        "0 51 ",
                        "the solution on it: wrong answer: line 1, token 1: '2', expected '1'",
                    }));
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
