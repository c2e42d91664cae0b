// stress-solution as a user runs it: the planted fault of each fixture found and shrunk, the kept
// case accepted by check-cases and failed again by grade-solution, a correct solution passing,
// the same report for the same seed, and its usage errors, own failures and interrupts.
#include "case_files/case_format.hpp"
#include "support/background_program.hpp"
#include "support/isolation_skip.hpp"
#include "support/process_watch.hpp"
#include "support/reference_tally.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace cases {
namespace {

using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::without_isolation_warning;

const std::filesystem::path stress_solution = STRESS_SOLUTION_PATH;
const std::string stress_fixture = STRESS_FIXTURE_PATH;
// solve-case's own source, built without the sanitizers that no run under a memory limit can
// carry.
const std::string solve_case = UNSANITIZED_SOLVE_CASE_PATH;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Digits and points only, at least one: a measured figure.
bool is_figure(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Standard error without the isolation line and the progress notes, which a slow machine gives
// any run of more than 10 s: what else the program said.
std::string without_notes(const std::string& standard_error) {
    std::istringstream lines(without_isolation_warning(standard_error));
    std::string rest;
    for (std::string line; std::getline(lines, line);) {
        if (!(line.starts_with("stress-solution: ") && line.ends_with(" tries/s"))) {
            rest += line + "\n";
        }
    }
    return rest;
}

// The report's lines without the figures of a run that end them (", 0.01 s, 1.5 MiB"): the part
// that depends on the seed alone.
std::vector<std::string> without_figures(const std::vector<std::string>& lines) {
    std::vector<std::string> stripped;
    for (const std::string& line : lines) {
        const std::string_view text = line;
        const std::size_t memory = text.rfind(", ");
        const std::size_t time = memory == 0 || memory == std::string_view::npos
                                     ? std::string_view::npos
                                     : text.rfind(", ", memory - 1);
        const bool figures =
            time != std::string_view::npos && text.ends_with(" MiB") &&
            text.substr(memory).size() > 6 && text.substr(time, memory - time).ends_with(" s") &&
            is_figure(text.substr(memory + 2, text.size() - memory - 6)) &&
            is_figure(text.substr(time + 2, memory - time - 4));
        stripped.push_back(figures ? line.substr(0, time) : line);
    }
    return stripped;
}

// The lines after `heading` up to the next line that starts with a letter.
std::vector<std::string> block_after(const std::vector<std::string>& lines,
                                     const std::string& heading) {
    std::vector<std::string> block;
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& candidate) {
        return candidate.starts_with(heading);
    });
    if (line == lines.end()) {
        return block;
    }
    for (++line; line != lines.end() && !line->empty() && !std::isalpha(line->front()); ++line) {
        block.push_back(*line);
    }
    return block;
}

std::string line_starting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines) {
        if (line.starts_with(start)) {
            return line;
        }
    }
    return "(no line starts with " + start + ")";
}

struct PlantedFault {
    const char* fault;
    std::vector<std::string> limits;
    std::vector<std::uint32_t> shrunk;
    std::string verdict; // on the shrunk input, as far as every platform words it alike
};

void PrintTo(const PlantedFault& row, std::ostream* out) {
    *out << row.fault;
}

class StressSolutionFinds : public ::testing::TestWithParam<PlantedFault> {};

TEST_P(StressSolutionFinds, ShrinksKeepsAndGradesIt) {
    const PlantedFault& row = GetParam();
    const TempFolder kept;
    ASSERT_EQ(run_program(GEN_CASES_PATH, RunOptions(kept.path())).exit_status, 0);
    std::vector<std::string> arguments = {"--seed", "1",      "--tries",
                                          "300",    "--keep", kept.path().string()};
    arguments.insert(arguments.end(), row.limits.begin(), row.limits.end());
    arguments.insert(arguments.end(), {"--", stress_fixture, row.fault});
    const auto result = run_program(stress_solution, RunOptions(kept.path(), arguments));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(without_notes(result.standard_error), "");

    const auto lines = lines_of(result.standard_output);
    EXPECT_EQ(lines.front(), "seed 1, 300 tries");
    EXPECT_TRUE(line_starting(lines, "try ").find(" of seed 1 fails on ") != std::string::npos);
    EXPECT_EQ(block_after(lines, "shrunk in "), lines_of(input_file_text(row.shrunk)));
    const Answer expected = testing::reference_tally(row.shrunk);
    EXPECT_EQ(block_after(lines, "expected answer:"), lines_of(answer_file_text(expected)));
    EXPECT_TRUE(line_starting(lines, "the solution on it: ")
                    .starts_with("the solution on it: " + row.verdict))
        << result.standard_output;
    EXPECT_EQ(lines.back(), "kept as .1.in and .1.out in " + kept.path().string());

    EXPECT_EQ(read_file(kept.path() / ".1.in"), input_file_text(row.shrunk));
    EXPECT_EQ(read_file(kept.path() / ".1.out"), answer_file_text(expected));
    const auto check = run_program(CHECK_CASES_PATH, RunOptions(kept.path()));
    EXPECT_EQ(check.exit_status, 0) << check.standard_output;
    EXPECT_EQ(line_starting(lines_of(check.standard_output), "case 1: "),
              "case 1: ok, best multiplicity " + std::to_string(expected.best_multiplicity) + ", " +
                  std::to_string(expected.best_sums.size()) +
                  (expected.best_sums.size() == 1 ? " sum" : " sums"));

    // Graded alone, so that a slow solution does not spend its limit on every generated case.
    const TempFolder graded;
    for (const char* name : {".1.in", ".1.out"}) {
        std::filesystem::copy_file(kept.path() / name, graded.path() / name);
    }
    std::vector<std::string> grading = {"--cases", graded.path().string()};
    grading.insert(grading.end(), row.limits.begin(), row.limits.end());
    grading.insert(grading.end(), {"--", stress_fixture, row.fault});
    const auto grade = run_program(GRADE_SOLUTION_PATH, RunOptions(graded.path(), grading));
    EXPECT_EQ(grade.exit_status, 1);
    EXPECT_TRUE(lines_of(grade.standard_output).front().starts_with("case 1: " + row.verdict))
        << grade.standard_output;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StressSolutionFinds,
    ::testing::Values(PlantedFault{"duplicates-dropped",
                                   {},
                                   {1, 1},
                                   "wrong answer: line 1, token 1: '1', expected '2'"},
                      PlantedFault{"no-ties-unlisted",
                                   {},
                                   {1},
                                   "wrong answer: line 2, token 1: the output ends, expected '0'"},
                      PlantedFault{"fixed-table",
                                   {},
                                   std::vector<std::uint32_t>(12, 1),
                                   "runtime error: killed by SIGABRT"},
                      PlantedFault{"fixed-table-and-duplicates-dropped",
                                   {},
                                   std::vector<std::uint32_t>(12, 1),
                                   "runtime error: killed by SIGABRT"},
                      PlantedFault{"narrow-count",
                                   {},
                                   std::vector<std::uint32_t>(19, 1),
                                   "wrong answer: line 1, token 1: '26842', expected '92378'"},
                      // 3^20 steps against half a second of CPU time: a margin no load can close.
                      PlantedFault{"exponential",
                                   {"--time-limit", "0.5"},
                                   std::vector<std::uint32_t>(20, 1),
                                   "time limit exceeded"}),
    [](const auto& info) {
        std::string name;
        for (const char character : std::string(info.param.fault)) {
            if (character != '-') {
                name += character;
            }
        }
        return name;
    });

TEST(StressSolution, ACorrectSolutionPassesAndNothingIsKept) {
    const TempFolder kept;
    const auto result = run_program(
        stress_solution, RunOptions(kept.path(), {"--tries", "200", "--seed", "5", "--keep",
                                                  kept.path().string(), solve_case}));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "seed 5, 200 tries\nall 200 tries passed\n");
    EXPECT_EQ(without_notes(result.standard_error), "");
    EXPECT_TRUE(kept.names().empty());
}

// A command's relative paths resolve from the caller's folder, as grade-solution's do.
TEST(StressSolution, ACommandRunsAsFromTheCallersFolder) {
    // Without isolation a run starts in a working folder of its own, not behind a layer over the
    // caller's: a script's own relative paths then lead nowhere.
    CASES_SKIP_UNLESS_ISOLATED();
    const TempFolder where;
    std::filesystem::copy_file(solve_case, where.path() / "solution");
    // By its own folder: without isolation the run starts in a working folder of its own, and
    // only the command's words are taken from the caller's folder.
    testing::write_file(where.path() / "sol.sh", "exec \"$(dirname \"$0\")/solution\"\n");
    const auto result = run_program(
        stress_solution, RunOptions(where.path(), {"--tries", "20", "--seed", "5", "--", "/bin/sh",
                                                   "sol.sh"}));
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_EQ(result.standard_output, "seed 5, 20 tries\nall 20 tries passed\n");
}

// Without --seed the clock's seed is printed, and giving it back gives the same report.
TEST(StressSolution, TheSameSeedGivesTheSameReport) {
    const TempFolder where;
    const std::vector<std::string> command = {"--", stress_fixture, "duplicates-dropped"};
    std::vector<std::string> arguments = {"--tries", "50"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const auto first = run_program(stress_solution, RunOptions(where.path(), arguments));
    ASSERT_TRUE(first.standard_output.starts_with("seed ")) << first.standard_output;
    const std::string seed = first.standard_output.substr(5, first.standard_output.find(',') - 5);
    arguments = {"--seed", seed, "--tries", "50"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const auto again = run_program(stress_solution, RunOptions(where.path(), arguments));
    // The same but for the figures of the runs, which are measured.
    EXPECT_EQ(without_figures(lines_of(again.standard_output)),
              without_figures(lines_of(first.standard_output)));
    EXPECT_EQ(again.exit_status, first.exit_status);
}

// --model: a second solution's output is the expected answer. One that disagrees is shrunk as
// against the built-in model; one that agrees with a wrong solution passes it; one that fails is
// reported as the model's failure, and its arguments come split at spaces. A minute for each run:
// six hundred of them on a loaded machine may meet a wall-clock stop of 6 s.
TEST(StressSolution, ComparesWithAModelCommand) {
    const TempFolder where;
    const std::string fixture_solution = FIXTURE_SOLUTION_PATH;
    const struct {
        std::string model;
        int exit_status;
        std::string line; // the start of the report's second line
        std::string last; // the start of its last line
    } table[] = {
        {solve_case, 1, "try ", "the solution on it: wrong answer: line 1, token 1: '1', expected '2'"},
        {stress_fixture + " duplicates-dropped", 0, "all 300 tries passed", "all 300 tries passed"},
        {fixture_solution + " exit", 1,
         "try 1 of seed 1: the model fails on ",
         "runtime error: exit status 3 (standard error: no answer\\x09\\x01here)"},
    };
    for (const auto& row : table) {
        const auto result = run_program(
            stress_solution,
            RunOptions(where.path(), {"--seed", "1", "--tries", "300", "--time-limit", "60",
                                      "--model", row.model, "--", stress_fixture,
                                      "duplicates-dropped"}));
        EXPECT_EQ(result.exit_status, row.exit_status) << row.model << result.standard_error;
        const auto lines = lines_of(result.standard_output);
        ASSERT_GE(lines.size(), 2U) << row.model;
        EXPECT_TRUE(lines[1].starts_with(row.line)) << row.model << ": " << lines[1];
        if (row.exit_status == 1 && row.line.starts_with("try 1 of seed 1: the model")) {
            EXPECT_NE(lines[1].find(row.last), std::string::npos) << lines[1];
            EXPECT_EQ(lines.size(), 4U) << "the input follows, unshrunk";
        } else {
            EXPECT_TRUE(without_figures(lines).back().starts_with(row.last))
                << row.model << ": " << lines.back();
        }
    }
}

// The same seed gives the same report, but for the figures, with one job and with four: the
// first failing try in their order, and the same shrinking.
TEST(StressSolution, JobsGiveTheSameReport) {
    const TempFolder where;
    for (const char* fault : {"duplicates-dropped", "narrow-count"}) {
        std::vector<std::vector<std::string>> reports;
        for (const char* jobs : {"1", "4"}) {
            const auto result = run_program(
                stress_solution,
                RunOptions(where.path(), {"--seed", "1", "--tries", "300", "--jobs", jobs, "--",
                                          stress_fixture, fault}));
            EXPECT_EQ(result.exit_status, 1) << fault << " " << jobs;
            reports.push_back(without_figures(lines_of(result.standard_output)));
        }
        EXPECT_EQ(reports[1], reports[0]) << fault;
        EXPECT_GT(reports[0].size(), 4U) << fault;
    }
}

// Where standard output is no terminal, a line on standard error every 10 s: tries of a second
// or more each, one at a time, take longer than that.
TEST(StressSolution, NotesProgressEveryTenSecondsElsewhere) {
    const TempFolder where;
    // Beside the script, where the run can see it.
    const std::filesystem::path solver = where.path() / "solve-case";
    std::filesystem::copy_file(solve_case, solver);
    const std::filesystem::path slow = where.path() / "slow-solution";
    testing::write_file(slow, "#!/bin/sh\nsleep 1\nexec '" + solver.string() + "'\n");
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    const auto result = run_program(
        stress_solution, RunOptions(where.path(), {"--seed", "1", "--tries", "11", "--jobs", "1",
                                                   slow.string()}));
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, "seed 1, 11 tries\nall 11 tries passed\n");
    // Ten tries are done when the last begins, at least 10 s in: one note at least, however slow
    // the machine.
    const auto notes = lines_of(without_isolation_warning(result.standard_error));
    EXPECT_FALSE(notes.empty());
    for (const std::string& note : notes) {
        // "stress-solution: N of 11 tries done, R tries/s" with N from 1 to 10.
        const std::string_view text = note;
        const std::string_view start = "stress-solution: ";
        const std::string_view middle = " of 11 tries done, ";
        const std::size_t of = text.find(middle);
        const bool shaped = text.starts_with(start) && of != std::string_view::npos &&
                            text.ends_with(" tries/s") &&
                            is_figure(text.substr(start.size(), of - start.size())) &&
                            is_figure(text.substr(of + middle.size(),
                                                  text.size() - of - middle.size() - 8));
        ASSERT_TRUE(shaped) << note;
        const int done = std::stoi(std::string(text.substr(start.size(), of - start.size())));
        EXPECT_TRUE(done >= 1 && done <= 10) << note;
    }
}

TEST(StressSolution, UsageErrorsAndOwnFailures) {
    const TempFolder where;
    const struct {
        std::vector<std::string> arguments;
        std::string message; // the first line on standard error
    } table[] = {
        {{}, "stress-solution: no command given"},
        {{"--tries"}, "stress-solution: --tries needs a value"},
        {{"--tries", "0", "true"},
         "stress-solution: --tries takes a count from 1 to 1000000000, "
         "not 0"},
        {{"--tries", "1e3", "true"},
         "stress-solution: --tries takes a count from 1 to "
         "1000000000, not 1e3"},
        {{"--seed", "-1", "true"},
         "stress-solution: --seed takes a number from 0 to "
         "18446744073709551615, not -1"},
        {{"--time-limit", "0", "true"},
         "stress-solution: --time-limit takes seconds above 0 up "
         "to 3600, not 0"},
        {{"--memory-limit", "0", "true"},
         "stress-solution: --memory-limit takes MiB from 1 to "
         "1048576, not 0"},
        {{"--jobs", "0", "true"}, "stress-solution: --jobs takes 1 to 256, not 0"},
        {{"--jobs", "257", "true"}, "stress-solution: --jobs takes 1 to 256, not 257"},
        {{"--model", " ", "true"}, "stress-solution: --model takes a command, not an empty one"},
        {{"--keep", (where.path() / "missing").string(), "true"},
         "stress-solution: cannot list folder " + (where.path() / "missing").string() +
             ": No such file or directory"},
        {{"--tries", "1", (where.path() / "missing").string()},
         "stress-solution: cannot run " + (where.path() / "missing").string() +
             ": No such file or directory"},
    };
    for (const auto& row : table) {
        const auto result = run_program(stress_solution, RunOptions(where.path(), row.arguments));
        EXPECT_EQ(result.exit_status, 2) << row.message;
        EXPECT_EQ(lines_of(without_isolation_warning(result.standard_error)).front(), row.message);
        // Only a command that cannot be started fails once the tries have begun.
        const bool tried = row.message.starts_with("stress-solution: cannot run");
        EXPECT_EQ(result.standard_output.empty(), !tried)
            << row.message << ": " << result.standard_output;
    }
    EXPECT_TRUE(where.names().empty());
}

// An input that cannot be written ends the tries with the reason, and the scratch space goes. The
// soft file size limit of 0 is stress-solution's alone: its reports go through a pipe to cat.
TEST(StressSolution, AnInputThatCannotBeWrittenIsAFailureWithItsReason) {
    const TempFolder where;
    const TempFolder scratch;
    const std::string script = "{ (ulimit -S -f 0 && exec '" + stress_solution.string() +
                               "' --tries 1 --seed 1 '" + solve_case +
                               "') 2>&1; echo \"exit status $?\"; } | cat";
    RunOptions options(where.path(), {"-c", script});
    options.environment = {"TMPDIR=" + scratch.path().string()};
    const auto result = run_program("/bin/sh", options);
    const auto lines = lines_of(without_isolation_warning(result.standard_output));
    ASSERT_EQ(lines.size(), 3U) << result.standard_output;
    EXPECT_EQ(lines[0], "seed 1, 1 try");
    const std::string start = "stress-solution: cannot write the input " +
                              (scratch.path() / "").string();
    EXPECT_TRUE(lines[1].starts_with(start) && lines[1].ends_with(": File too large")) << lines[1];
    EXPECT_EQ(lines[2], "exit status 2");
    EXPECT_TRUE(scratch.names().empty());
}

// On a terminal a progress line comes first and is wiped before the report; not elsewhere, as
// the exact reports above show.
TEST(StressSolution, ShowsProgressOnATerminalOnly) {
    const TempFolder where;
    const std::string command = "'" + stress_solution.string() + "' --tries 20 --seed 3 '" +
                                solve_case + "'";
    const auto result =
        run_program("/usr/bin/script", RunOptions(where.path(), {"-qec", command, "/dev/null"}));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.standard_output.find("0 tries, 0 tries/s, n = "), std::string::npos)
        << result.standard_output;
    EXPECT_NE(result.standard_output.find("\r\x1b[Kall 20 tries passed"), std::string::npos)
        << result.standard_output;
}

// An interrupt ends the run in progress, with its process group and the scratch space, and
// leaves no process of the loop's behind.
TEST(StressSolution, AnInterruptEndsTheRunAndExitsWithTwo) {
    const TempFolder scratch;
    const std::string marker = "stress-interrupted";
    const testing::BackgroundProgram stress(
        stress_solution, {"--time-limit", "100", "--", FIXTURE_ADVERSARY_PATH, "sleep", marker},
        scratch);
    ASSERT_TRUE(testing::wait_for_process(FIXTURE_ADVERSARY_PATH, marker, stress))
        << stress.wait().second;
    // Where runs are isolated, the inits made ahead of the next runs too.
    const bool isolated = testing::why_runs_are_not_isolated().empty();
    const std::vector<pid_t> started =
        isolated ? testing::descendants_once_named(stress.pid(), "run-idle")
                 : testing::descendants(stress.pid());
    ::usleep(200'000);
    ::kill(stress.pid(), SIGINT);
    const auto [status, error] = stress.wait();
    EXPECT_EQ(without_isolation_warning(error), "stress-solution: interrupted by SIGINT\n");
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(testing::processes_end_soon(FIXTURE_ADVERSARY_PATH, marker)) << "the run survived";
    EXPECT_TRUE(scratch.names().empty());
    EXPECT_FALSE(started.empty()) << (isolated ? "no init made ahead of the next run" : "");
    for (const pid_t process : started) {
        EXPECT_TRUE(testing::process_reaped(process))
            << process << " " << testing::process_name(process) << " is left";
    }
}

} // namespace
} // namespace cases
