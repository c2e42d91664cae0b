// grade-solution as a user runs it: a verdict per fixture solution on a small folder of cases,
// the summary, the exit status, and its usage errors.
#include "case_files/case_format.hpp"
#include "grading/process_runner.hpp"
#include "support/loopback_listener.hpp"
#include "support/background_program.hpp"
#include "support/isolation_skip.hpp"
#include "support/process_watch.hpp"
#include "support/reference_tally.hpp"
#include "support/run_program.hpp"
#include "support/sanitizer_build.hpp"
#include "support/temp_folder.hpp"
#include "support/unprivileged_program.hpp"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cases {
namespace {

using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::without_isolation_warning;

const std::filesystem::path grade_solution = GRADE_SOLUTION_PATH;
const std::string fixture = FIXTURE_SOLUTION_PATH;
const std::string adversary = FIXTURE_ADVERSARY_PATH;

// Two hand-made cases: one with a single best sum, one whose sums are all distinct.
class SmallCases {
public:
    SmallCases() {
        write_case(1, {3, 1, 2});
        write_case(2, {1, 2, 4, 8});
    }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    void write_case(int number, const std::vector<std::uint32_t>& elements) {
        testing::write_file(path() / input_file_name(number), input_file_text(elements));
        testing::write_file(path() / answer_file_name(number),
                            answer_file_text(testing::reference_tally(elements)));
    }
    TempFolder folder_;
};

// A time limit that no run of these fixtures meets by accident, however loaded the machine: its
// wall-clock stop comes only after three minutes. Only the runs meant to exceed a limit get a
// short one.
const std::string generous_time_limit = "60";

testing::RunResult grade(const SmallCases& cases_folder, std::vector<std::string> command,
                         const TempFolder& where, const std::string& time_limit) {
    std::vector<std::string> arguments = {
        "--cases", cases_folder.path().string(), "--time-limit", time_limit, "--memory-limit", "64",
        "--"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return run_program(grade_solution, RunOptions(where.path(), arguments));
}

const std::string both_accepted = "\n2 of 2 accepted; slowest: case ";

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Whether `text` ends in a figure "D.F" with `decimals` digits after the point, then `unit`; if
// so, removes them.
bool take_figure(std::string& text, std::size_t decimals, const std::string& unit) {
    if (!text.ends_with(unit)) {
        return false;
    }
    std::string rest = text.substr(0, text.size() - unit.size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t index = 0; index < decimals; ++index) {
        if (rest.empty() || !digit(rest.back())) {
            return false;
        }
        rest.pop_back();
    }
    if (rest.empty() || rest.back() != '.') {
        return false;
    }
    rest.pop_back();
    if (rest.empty() || !digit(rest.back())) {
        return false;
    }
    while (!rest.empty() && digit(rest.back())) {
        rest.pop_back();
    }
    text = rest;
    return true;
}

// A case line without the run's figures that it ends in: its CPU time and memory, or after a
// wall-clock stop the CPU time in parentheses and the memory. "" if they are missing.
std::string without_figures(std::string line) {
    if (!take_figure(line, 1, " MiB") || !line.ends_with(", ")) {
        return "";
    }
    line.resize(line.size() - 2);
    if (take_figure(line, 2, " s") && line.ends_with(", ")) {
        return line.substr(0, line.size() - 2);
    }
    if (take_figure(line, 2, " s CPU)") && line.ends_with(" (")) {
        return line.substr(0, line.size() - 2);
    }
    return "";
}

// The CPU time that a wall-clock stop's line states in parentheses, or -1.
double cpu_of_wall_stop(const std::string& line) {
    const std::size_t end = line.rfind(" s CPU)");
    const std::size_t start = end == std::string::npos ? end : line.rfind(" (", end);
    return start == std::string::npos ? -1 : std::stod(line.substr(start + 2, end - start - 2));
}

struct Fixture {
    const char* name;
    std::vector<std::string> arguments;
    std::string first_case_line; // of case 1, without the run's figures
    std::string time_limit = generous_time_limit;
    std::string or_first_case_line = {}; // another line just as right, if any
};

// Test listings show the row's name, not its bytes.
void PrintTo(const Fixture& row, std::ostream* out) {
    *out << row.name;
}

class GradeSolutionVerdict : public ::testing::TestWithParam<Fixture> {};

TEST_P(GradeSolutionVerdict, ReportsItForEveryCase) {
    const SmallCases cases_folder;
    const TempFolder where;
    std::vector<std::string> command = {fixture};
    command.insert(command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const auto result = grade(cases_folder, command, where, GetParam().time_limit);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(without_isolation_warning(result.standard_error), "");
    const std::string line = without_figures(first_line(result.standard_output));
    if (GetParam().or_first_case_line.empty() ||
        line != "case 1: " + GetParam().or_first_case_line) {
        EXPECT_EQ(line, "case 1: " + GetParam().first_case_line) << result.standard_output;
    }
    EXPECT_NE(result.standard_output.find("\n0 of 2 accepted; slowest: case "), std::string::npos)
        << result.standard_output;
    EXPECT_TRUE(where.names().empty()) << "nothing is left in the folder it ran in";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GradeSolutionVerdict,
    ::testing::Values(
        Fixture{"WrongAnswer", {"wrong"}, "wrong answer: line 2, token 1: '4', expected '3'"},
        Fixture{
            "NoOutput", {"silent"}, "wrong answer: line 1, token 1: the output ends, expected '2'"},
        Fixture{"BinaryGarbage",
                {"garbage"},
                "wrong answer: line 1, token 1: '\\x00\\xEF\\xDE\\xCD\\xBC\\xAB\\x9A\\x89xgVE4#"
                "\\x12\\x01\\xF0\\xDF\\xCE\\xBD\\xAC\\x9B\\x8AyhWF5$\\x13\\x02\\xF1\\xE0\\xCF"
                "\\xBE\\xAD\\x9C\\x8Bzi...', expected '2'"},
        // Starved of CPU on a loaded machine, a spin may meet the wall-clock stop first.
        Fixture{"CpuSpin", {"spin"}, "time limit exceeded", "0.3",
                "time limit exceeded: stopped after 1.3 s of wall clock"},
        Fixture{"Sleep", {"sleep"}, "time limit exceeded: stopped after 1.3 s of wall clock",
                "0.3"},
        Fixture{"MemoryHog", {"hog", std::to_string(4 * (64 << 20))}, "memory limit exceeded"},
        Fixture{"Crash",
                {"crash"},
                "runtime error: killed by SIGSEGV (standard error: about to crash)"},
        Fixture{"NonZeroExit",
                {"exit"},
                "runtime error: exit status 3 (standard error: no answer\\x09\\x01here)"},
        Fixture{"EndlessWriter", {"flood"}, "output limit exceeded"}),
    [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

TEST(GradeSolution, AcceptsLooseWhitespaceAndReportsFigures) {
    const SmallCases cases_folder;
    const TempFolder where;
    for (const char* mode : {"loose", "folder"}) {
        const auto result = grade(cases_folder, {fixture, mode}, where, generous_time_limit);
        EXPECT_EQ(result.exit_status, 0) << mode << ": " << result.standard_output;
        EXPECT_EQ(result.standard_output.rfind("case 1: accepted, ", 0), 0U) << mode;
        EXPECT_NE(result.standard_output.find(" MiB\ncase 2: accepted, "), std::string::npos);
        EXPECT_NE(result.standard_output.find("\n2 of 2 accepted; slowest: case "),
                  std::string::npos);
        EXPECT_NE(result.standard_output.find(" of 60.00 s; most memory: case "),
                  std::string::npos);
        EXPECT_NE(result.standard_output.find(" MiB of 64 MiB\n"), std::string::npos);
    }
}

// The largest values the options take are taken, and of an option given twice the last value
// counts.
TEST(GradeSolution, TakesTheBoundsAndTheLastOfARepeatedOption) {
    const SmallCases cases_folder;
    const TempFolder where;
    const struct {
        std::vector<std::string> options;
        int exit_status;
        std::string in_summary;
    } table[] = {
        {{"--jobs", "256"}, 0, "2 of 2 accepted; "},
        {{"--time-limit", "59.123456"}, 0, " of 59.12 s; "},
        {{"--time-limit", "1", "--time-limit", "60"}, 0, " of 60.00 s; "},
        {{"--memory-limit", "1", "--memory-limit", "64"}, 0, " MiB of 64 MiB"},
        {{"--expect", "accepted", "--expect", "wrong-answer"}, 1,
         "; expected wrong-answer, got accepted"},
    };
    for (const auto& row : table) {
        std::vector<std::string> arguments = {"--cases", cases_folder.path().string(),
                                              "--time-limit", generous_time_limit};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        arguments.insert(arguments.end(), {"--", fixture, "loose"});
        const auto result = run_program(grade_solution, RunOptions(where.path(), arguments));
        EXPECT_EQ(result.exit_status, row.exit_status)
            << row.options.front() << ": " << result.standard_error;
        EXPECT_NE(result.standard_output.find(row.in_summary), std::string::npos)
            << row.options.front() << ": " << result.standard_output;
    }
}

// A setter's script: each solution must earn its verdict, that of its first case not accepted,
// and the exit status says whether it did.
TEST(GradeSolution, ExpectsAVerdict) {
    const SmallCases cases_folder;
    const TempFolder where;
    const struct {
        const char* mode;
        const char* expected;
        int exit_status;
        std::string ending;
    } table[] = {
        {"loose", "accepted", 0, "; as expected"},
        {"wrong", "wrong-answer", 0, "; as expected"},
        {"spin", "time-limit-exceeded", 0, "; as expected"},
        {"wrong", "accepted", 1, "; expected accepted, got wrong-answer"},
        {"spin", "wrong-answer", 1, "; expected wrong-answer, got time-limit-exceeded"},
        {"loose", "time-limit-exceeded", 1, "; expected time-limit-exceeded, got accepted"},
    };
    for (const auto& row : table) {
        const auto result = run_program(
            grade_solution,
            RunOptions(where.path(), {"--cases", cases_folder.path().string(), "--time-limit",
                                      "0.3", "--expect", row.expected, fixture, row.mode}));
        EXPECT_EQ(result.exit_status, row.exit_status) << row.mode << " " << row.expected;
        EXPECT_TRUE(result.standard_output.ends_with(row.ending + "\n"))
            << row.mode << " " << row.expected << ": " << result.standard_output;
    }
}

// The same report, but for the figures, whatever the number of jobs; as JSON Lines, the same
// verdicts and details.
TEST(GradeSolution, JobsAndJsonReportTheSameVerdicts) {
    const SmallCases cases_folder;
    const TempFolder where;
    const auto run = [&](std::vector<std::string> options, const char* mode) {
        options.insert(options.begin(), {"--cases", cases_folder.path().string()});
        options.insert(options.end(), {fixture, mode});
        return run_program(grade_solution, RunOptions(where.path(), options));
    };
    for (const char* mode : {"loose", "exit"}) {
        const auto one = run({"--jobs", "1"}, mode);
        const auto four = run({"--jobs", "4"}, mode);
        EXPECT_EQ(one.exit_status, four.exit_status) << mode;
        std::istringstream one_lines(one.standard_output);
        std::istringstream four_lines(four.standard_output);
        for (std::string first, second; std::getline(one_lines, first);) {
            ASSERT_TRUE(std::getline(four_lines, second)) << mode;
            if (first.starts_with("case ")) {
                EXPECT_EQ(without_figures(second), without_figures(first)) << mode;
            } else {
                EXPECT_EQ(second.substr(0, second.find(';')), first.substr(0, first.find(';')));
            }
        }
    }
    const auto json = run({"--json", "--jobs", "2"}, "exit");
    EXPECT_EQ(json.exit_status, 1);
    std::istringstream lines(json.standard_output);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(objects.size(), 3U) << json.standard_output;
    for (int index = 0; index < 2; ++index) {
        EXPECT_EQ(objects[index]["case"], std::to_string(index + 1));
        EXPECT_EQ(objects[index]["verdict"], "runtime_error");
        EXPECT_EQ(objects[index]["detail"], "exit status 3 (standard error: no answer\\x09\\x01here)");
        EXPECT_TRUE(objects[index]["cpu_seconds"].is_number());
        EXPECT_GT(objects[index]["memory_mib"].get<double>(), 0.0);
    }
    EXPECT_EQ(objects[2], (nlohmann::json{{"accepted", 0}, {"cases", 2}, {"verdict", "runtime_error"}}));
}

// A package's answer is bounded by the output limit alone: one of exactly 64 MiB is graded, and
// matched by an output as long; one byte more is refused before anything runs.
TEST(GradeSolution, TakesAPackageAnswerUpToTheOutputLimit) {
    const TempFolder package;
    const TempFolder outside;
    const std::filesystem::path secret = package.path() / "data" / "secret";
    std::filesystem::create_directories(secret);
    testing::write_file(secret / "01.in", "1\n5\n");
    std::string answer(std::size_t{64} << 20, ' ');
    for (std::size_t at = 0; at < answer.size(); at += 2) {
        answer[at] = 'x';
    }
    for (const bool longer : {false, true}) {
        testing::write_file(secret / "01.ans", answer);
        testing::write_file(outside.path() / "output", answer); // named, so visible to the run
        const auto result = run_program(
            grade_solution,
            RunOptions(outside.path(), {"--cases", package.path().string(), "--time-limit",
                                        generous_time_limit, "--", "/bin/cat",
                                        (outside.path() / "output").string()}));
        if (longer) {
            EXPECT_EQ(result.exit_status, 2);
            EXPECT_EQ(without_isolation_warning(result.standard_error),
                      "grade-solution: 01.ans: 67108865 bytes, larger than any valid file of its "
                      "case (at most 67108864 bytes)\n");
        } else {
            EXPECT_EQ(result.exit_status, 0) << result.standard_error;
            EXPECT_EQ(result.standard_output.rfind("case 01: accepted, ", 0), 0U)
                << result.standard_output;
        }
        answer += 'x';
    }
}

// --jobs 4 grades four cases at once: each run waits at a barrier until all four have come, which
// only runs that go side by side pass. Runs taken one at a time meet it alone, each until its
// wall-clock stop, whatever their report says of the cases' order.
TEST(GradeSolution, JobsRunTheirCasesAtOnce) {
    const TempFolder cases_folder;
    for (int number = 1; number <= 4; ++number) {
        const std::vector<std::uint32_t> elements = {1, 2, static_cast<std::uint32_t>(number + 3)};
        testing::write_file(cases_folder.path() / input_file_name(number),
                            input_file_text(elements));
        testing::write_file(cases_folder.path() / answer_file_name(number),
                            answer_file_text(testing::reference_tally(elements)));
    }
    const TempFolder meeting;
    const std::string arrive = (meeting.path() / "arrive").string();
    const std::string go = (meeting.path() / "go").string();
    ASSERT_EQ(::mkfifo(arrive.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    // Opened for reading and writing, so that neither open waits and no end is ever seen.
    const int arrivals = ::open(arrive.c_str(), O_RDWR | O_CLOEXEC);
    const int departures = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
    std::atomic<bool> graded{false};
    std::thread keeper([&] {
        int arrived = 0;
        while (arrived < 4 && !graded) {
            pollfd watched{arrivals, POLLIN, 0};
            char bytes[4];
            if (::poll(&watched, 1, 100) > 0) {
                arrived += static_cast<int>(std::max<::ssize_t>(0, ::read(arrivals, bytes, 4)));
            }
        }
        if (arrived >= 4) {
            [[maybe_unused]] const auto written = ::write(departures, "\n\n\n\n", 4);
        }
    });
    const TempFolder where;
    const auto result = run_program(
        grade_solution,
        RunOptions(where.path(),
                   {"--cases", cases_folder.path().string(), "--jobs", "4", "--time-limit", "10",
                    "--", "/bin/sh", "-c", "echo > \"$1\" && read go < \"$2\" && exec \"$3\" loose",
                    "sh", arrive, go, fixture}));
    graded = true;
    keeper.join();
    ::close(arrivals);
    ::close(departures);
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_NE(result.standard_output.find("\n4 of 4 accepted; "), std::string::npos)
        << result.standard_output;
}

// The setter's loop on the command line: a repeated --case grades those cases alone, and
// --keep-outputs holds what each run wrote, for a diff against the answer.
TEST(GradeSolution, GradesNamedCasesAndKeepsTheirOutputs) {
    const SmallCases cases_folder;
    const TempFolder where;
    const auto result = run_program(
        grade_solution,
        RunOptions(where.path(), {"--cases", cases_folder.path().string(), "--case", "2",
                                  "--case", "1", "--keep-outputs", "outputs", fixture, "wrong"}));
    EXPECT_EQ(result.exit_status, 1) << result.standard_error;
    const std::string wrong_first = "case 1: wrong answer: line 2, token 1: '4', expected '3'";
    EXPECT_EQ(without_figures(first_line(result.standard_output)), wrong_first);
    EXPECT_NE(result.standard_output.find("\n0 of 2 accepted;"), std::string::npos);
    EXPECT_EQ(testing::read_file(where.path() / "outputs" / "1.out"), "2\n4 ");
    EXPECT_TRUE(std::filesystem::exists(where.path() / "outputs" / "2.out"));

    const auto one = run_program(
        grade_solution, RunOptions(where.path(), {"--cases", cases_folder.path().string(),
                                                  "--case", "2", fixture, "loose"}));
    EXPECT_EQ(one.exit_status, 0) << one.standard_error;
    EXPECT_EQ(one.standard_output.rfind("case 2: accepted, ", 0), 0U) << one.standard_output;
    EXPECT_NE(one.standard_output.find("\n1 of 1 accepted;"), std::string::npos);

    const auto unknown = run_program(
        grade_solution, RunOptions(where.path(), {"--cases", cases_folder.path().string(),
                                                  "--case", "3", fixture, "loose"}));
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(without_isolation_warning(unknown.standard_error),
              "grade-solution: folder " + cases_folder.path().string() +
                  " has no case 3; its cases are 1, 2\n");
}

TEST(GradeSolution, UsageAndOwnFailures) {
    const SmallCases cases_folder;
    const TempFolder empty;
    const auto help = run_program(grade_solution, RunOptions(empty.path(), {"--help"}));
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.standard_output.rfind("Usage: grade-solution [--cases FOLDER]", 0), 0U);
    const auto version = run_program(grade_solution, RunOptions(empty.path(), {"--version"}));
    EXPECT_EQ(version.standard_output, "grade-solution " CASES_VERSION "\n");

    const std::string folder = cases_folder.path().string();
    const struct {
        std::vector<std::string> arguments;
        std::string first_line;
    } table[] = {
        {{}, "grade-solution: no command given"},
        {{"--cases", folder}, "grade-solution: no command given"},
        {{"--time-limit"}, "grade-solution: --time-limit needs a value"},
        {{"--time-limit", "0", "true"},
         "grade-solution: --time-limit takes seconds above 0 up to 3600, not 0"},
        {{"--time-limit", "1.", "true"},
         "grade-solution: --time-limit takes a digit after the point, not 1."},
        {{"--time-limit", "-1", "true"},
         "grade-solution: --time-limit takes seconds above 0 up to 3600, not -1"},
        // Seconds whose microseconds overflow 64 bits, to 0.448384 s without the guard.
        {{"--time-limit", "18446744073710", "true"},
         "grade-solution: --time-limit takes seconds above 0 up to 3600, not 18446744073710"},
        {{"--memory-limit", "64k", "true"},
         "grade-solution: --memory-limit takes MiB from 1 to 1048576, not 64k"},
        {{"--process-limit", "0", "true"},
         "grade-solution: --process-limit takes a count from 1 to 65536, not 0"},
        {{"--process-limit", "65537", "true"},
         "grade-solution: --process-limit takes a count from 1 to 65536, not 65537"},
        {{"--bogus", "true"}, "grade-solution: unknown option --bogus"},
        {{"--expect", "wrong_answer", "true"},
         "grade-solution: --expect takes one of accepted, wrong-answer, time-limit-exceeded, "
         "memory-limit-exceeded, output-limit-exceeded, runtime-error, not wrong_answer"},
        {{"--expect", "wrong", "true"},
         "grade-solution: --expect takes one of accepted, wrong-answer, time-limit-exceeded, "
         "memory-limit-exceeded, output-limit-exceeded, runtime-error, not wrong"},
        {{"--time-limit", "59.1234567", "true"},
         "grade-solution: --time-limit takes at most six decimals, not 59.1234567"},
        {{"--jobs", "0", "true"}, "grade-solution: --jobs takes 1 to 256, not 0"},
        {{"--jobs", "257", "true"}, "grade-solution: --jobs takes 1 to 256, not 257"},
        {{"--jobs", "2x", "true"}, "grade-solution: --jobs takes 1 to 256, not 2x"},
        {{"--jobs"}, "grade-solution: --jobs needs a value"},
        {{"true"}, "grade-solution: folder . holds no cases (no .N.in with its .N.out)"},
        {{"--cases", folder, "--", "no-such-command-here"},
         "grade-solution: cannot run no-such-command-here: No such file or directory"},
    };
    for (const auto& row : table) {
        const auto result = run_program(grade_solution, RunOptions(empty.path(), row.arguments));
        EXPECT_EQ(result.exit_status, 2) << row.first_line;
        EXPECT_EQ(first_line(without_isolation_warning(result.standard_error)), row.first_line);
    }
}

TEST(GradeSolution, UsageAndVersionThatCannotBeWrittenAreReported) {
    const TempFolder where;
    for (const std::string what : {"usage", "version"}) {
        const std::string option = what == "usage" ? "--help" : "--version";
        const std::string script =
            "exec '" + grade_solution.string() + "' " + option + " > /dev/full";
        const auto result = run_program("/bin/sh", RunOptions(where.path(), {"-c", script}));
        EXPECT_EQ(result.exit_status, 2) << option;
        EXPECT_EQ(result.standard_error,
                  "grade-solution: cannot write the " + what + ": No space left on device\n")
            << option;
    }
}

// A relative PATH entry means the grader's folder, not the run's empty working folder.
TEST(GradeSolution, FindsABareNameThroughARelativePathEntry) {
    const SmallCases cases_folder;
    const TempFolder where;
    std::filesystem::create_directory(where.path() / "bin");
    std::filesystem::create_symlink(fixture, where.path() / "bin" / "solution");
    const auto result = run_program(
        "/usr/bin/env",
        RunOptions(where.path(), {"PATH=bin:/usr/bin:/bin", grade_solution.string(), "--cases",
                                  cases_folder.path().string(), "--time-limit", generous_time_limit,
                                  "--", "solution", "loose"}));
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output.rfind("case 1: accepted, ", 0), 0U) << result.standard_output;
}

TEST(GradeSolution, OptionsAfterTheCommandBelongToIt) {
    const SmallCases cases_folder;
    const TempFolder where;
    // Without "--": the first word that is no option starts the command.
    const auto result = run_program(
        grade_solution,
        RunOptions(where.path(), {"--cases", cases_folder.path().string(), "--time-limit",
                                  generous_time_limit, fixture, "wrong", "--time-limit"}));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(without_figures(first_line(result.standard_output)),
              "case 1: wrong answer: line 2, token 1: '4', expected '3'");
}

// A grader started in the background, for the tests that signal it while its run goes.
class BackgroundGrader : public testing::BackgroundProgram {
public:
    BackgroundGrader(const std::vector<std::string>& arguments, const TempFolder& scratch,
                     int ignored_signal = 0)
        : BackgroundProgram(grade_solution, arguments, scratch, ignored_signal) {}
};

// Until the solution runs: its process, found by the marker among its arguments; false where the
// grader ended first.
bool wait_for_run(const std::string& marker, const BackgroundGrader& grader) {
    return testing::wait_for_process(adversary, marker, grader);
}

// Stopping the grader stops the run, and the scratch space is removed. A signal the caller
// ignores stays ignored, as under nohup. With two jobs, both runs go.
TEST(GradeSolution, AStoppedGraderTakesItsRunAlong) {
    const struct {
        const char* name;
        int ignored;
        std::vector<int> signals; // sent in turn, a moment apart
        std::string message;
        int jobs = 1;
    } table[] = {
        {"SIGTERM", 0, {SIGTERM}, "interrupted by SIGTERM"},
        {"SIGINT", 0, {SIGINT}, "interrupted by SIGINT"},
        {"SIGQUIT", 0, {SIGQUIT}, "interrupted by SIGQUIT"},
        {"IgnoredSIGHUP", SIGHUP, {SIGHUP, SIGTERM}, "interrupted by SIGTERM"},
        {"SIGINTWithTwoJobs", 0, {SIGINT}, "interrupted by SIGINT", 2},
    };
    for (const auto& row : table) {
        const SmallCases cases_folder;
        const TempFolder scratch;
        const std::string marker = std::string("stopped-") + row.name;
        const BackgroundGrader grader({"--cases", cases_folder.path().string(), "--time-limit",
                                       "100", "--jobs", std::to_string(row.jobs), "--", adversary,
                                       "sleep", marker},
                                      scratch, row.ignored);
        ASSERT_TRUE(wait_for_run(marker, grader)) << grader.wait().second;
        for (const int signal : row.signals) {
            ::usleep(200'000);
            ::kill(grader.pid(), signal);
        }
        const auto [status, error] = grader.wait();
        EXPECT_EQ(without_isolation_warning(error), "grade-solution: " + row.message + "\n")
            << row.name;
        EXPECT_EQ(status, 2) << row.name;
        EXPECT_TRUE(testing::processes_end_soon(adversary, marker)) << row.name << ": survived";
        EXPECT_TRUE(scratch.names().empty()) << row.name;
    }
}

// Even a grader killed outright, with no chance to clean up, takes its run along: the run's PID
// namespace ends with its init, which dies with the grader.
TEST(GradeSolution, AKilledGraderTakesItsRunAlong) {
    CASES_SKIP_UNLESS_ISOLATED();
    const SmallCases cases_folder;
    const TempFolder scratch;
    const std::string marker = "killed-grader";
    const BackgroundGrader grader({"--cases", cases_folder.path().string(), "--time-limit", "100",
                                   "--", adversary, "sleep", marker},
                                  scratch);
    ASSERT_TRUE(wait_for_run(marker, grader)) << grader.wait().second;
    const std::vector<pid_t> started = testing::descendants_once_named(grader.pid(), "run-idle");
    EXPECT_FALSE(started.empty()) << "no init made ahead of the next run";
    ::kill(grader.pid(), SIGKILL);
    EXPECT_EQ(grader.wait().first, -1);
    EXPECT_TRUE(testing::processes_end_soon(adversary, marker)) << "the run survived";
    for (const pid_t process : started) {
        EXPECT_TRUE(testing::process_ends_soon(process)) << process << " survived";
    }
}

// A grading that ends leaves none of the processes it started, at one job or several, not even a
// zombie: the spawners, the last runs' inits and those made ahead of a next run are all reaped.
TEST(GradeSolution, LeavesNoProcessBehind) {
    CASES_SKIP_UNLESS_ISOLATED();
    for (const char* jobs : {"1", "2"}) {
        const SmallCases cases_folder;
        const TempFolder scratch;
        const std::string marker = std::string("ended-grading-") + jobs;
        const BackgroundGrader grader({"--cases", cases_folder.path().string(), "--time-limit",
                                       "0.2", "--jobs", jobs, "--", adversary, "sleep", marker},
                                      scratch);
        ASSERT_TRUE(wait_for_run(marker, grader)) << grader.wait().second;
        const std::vector<pid_t> started =
            testing::descendants_once_named(grader.pid(), "run-idle");
        EXPECT_FALSE(started.empty()) << jobs << ": no init made ahead of the next run";
        EXPECT_EQ(grader.wait().first, 1) << jobs;
        for (const pid_t process : started) {
            EXPECT_TRUE(testing::process_reaped(process))
                << jobs << ": " << process << " " << testing::process_name(process) << " is left";
        }
    }
}

// With SIGCHLD ignored, as a caller may leave it, the kernel would reap each run unseen.
TEST(GradeSolution, AnInheritedIgnoredSigchldChangesNoVerdict) {
    const SmallCases cases_folder;
    const TempFolder where;
    const auto result = run_program(
        "/usr/bin/env",
        RunOptions(where.path(), {"--ignore-signal=CHLD", grade_solution.string(), "--cases",
                                  cases_folder.path().string(), "--time-limit", generous_time_limit,
                                  "--", fixture, "loose"}));
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_EQ(result.standard_output.rfind("case 1: accepted, ", 0), 0U) << result.standard_output;
}

// A solution that leaves a folder it cannot write to, in its working folder or beside it: the
// grader still removes everything. Root passes every permission bit, so the grader then runs as
// nobody.
TEST(GradeSolution, RemovesFoldersTheRunLeftReadOnly) {
    const testing::UnprivilegedProgram grader(grade_solution);
    if (!grader.unavailable().empty()) {
        GTEST_SKIP() << grader.unavailable();
    }
    for (const char* folder : {"d", "../d"}) {
        const SmallCases cases_folder;
        const TempFolder scratch;
        using std::filesystem::perms;
        std::filesystem::permissions(cases_folder.path(), perms::all);
        std::filesystem::permissions(scratch.path(), perms::all);
        RunOptions options(
            cases_folder.path(),
            grader.arguments({"--cases", cases_folder.path().string(), "--time-limit",
                              generous_time_limit, "--", "/bin/sh", "-c",
                              std::string("mkdir -p ") + folder + " && touch " + folder +
                                  "/f && chmod 555 " + folder}));
        options.environment = {"TMPDIR=" + scratch.path().string()};
        const auto result = run_program(grader.launcher(), options);
        EXPECT_EQ(result.exit_status, 1) << folder << ": " << result.standard_error;
        // Nobody may miss other guarantees than the caller: whichever, the one line says so.
        EXPECT_EQ(without_isolation_warning(result.standard_error), "") << folder;
        EXPECT_EQ(without_figures(first_line(result.standard_output)),
                  "case 1: wrong answer: line 1, token 1: the output ends, expected '2'")
            << folder;
        EXPECT_TRUE(scratch.names().empty()) << folder;
    }
}

// A caller's hard limit below what a run is given would turn into wrong verdicts: refused first.
// One exactly as high as a run needs is enough.
TEST(GradeSolution, RefusesCallerLimitsBelowTheRunsOwn) {
    const SmallCases cases_folder;
    const TempFolder where;
    const struct {
        const char* name;
        std::string ulimit;
        std::string time_limit;
        std::string message; // empty: the grading goes ahead
    } table[] = {
        {"file size", "-f 1", "0.3",
         "the hard file size limit (ulimit -f) is 512 bytes, below the 67108865 bytes a run needs"},
        {"CPU time", "-t 2", "0.3",
         "the hard CPU time limit (ulimit -t) is 2 s, below the 3 s a run needs"},
        {"address space", "-v 1048576", "0.3",
         "the hard address space limit (ulimit -v) is 1073741824 bytes, below the 1342177280 "
         "bytes a run needs"},
        {"stack", "-s 8192", "0.3",
         "the hard stack limit (ulimit -s) is 8388608 bytes, below the 67108864 bytes a run needs"},
        {"CPU time exactly as needed", "-t 3", "0.3", ""},
        {"CPU time exactly as the default limit needs", "-t 4", "2", ""},
    };
    for (const auto& row : table) {
        if (testing::address_sanitizer_build && row.ulimit.starts_with("-v")) {
            continue; // the sanitizer's shadow memory cannot be reserved under any such limit
        }
        const std::string script = "ulimit " + row.ulimit + " && exec '" + grade_solution.string() +
                                   "' --cases '" + cases_folder.path().string() +
                                   "' --time-limit " + row.time_limit + " --memory-limit 64 -- '" +
                                   fixture + "' loose";
        const auto result = run_program("/bin/sh", RunOptions(where.path(), {"-c", script}));
        if (row.message.empty()) {
            EXPECT_EQ(result.exit_status, 0) << row.name << ": " << result.standard_error;
            EXPECT_EQ(result.standard_output.rfind("case 1: accepted, ", 0), 0U) << row.name;
            continue;
        }
        EXPECT_EQ(result.exit_status, 2) << row.name;
        EXPECT_EQ(result.standard_output, "") << row.name;
        EXPECT_EQ(result.standard_error, "grade-solution: " + row.message + "; raise it\n")
            << row.name;
    }
}

// A case input that is no regular file is the folder's fault, not the solution's, and a FIFO
// without a writer must not hold the grading up: the grader runs under a timeout here, so that
// a wait shows as a failed test and not as a hung suite.
TEST(GradeSolution, RefusesACaseInputThatIsNoRegularFile) {
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    } table[] = {
        {"fifo",
         [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"directory",
         [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }},
    };
    for (const auto& row : table) {
        const SmallCases cases_folder;
        const TempFolder where;
        const std::filesystem::path input = cases_folder.path() / input_file_name(1);
        std::filesystem::remove(input);
        row.make(input);
        const auto result = run_program(
            "/usr/bin/timeout",
            RunOptions(where.path(), {"60", grade_solution.string(), "--cases",
                                      cases_folder.path().string(), "--", fixture, "loose"}));
        EXPECT_EQ(result.exit_status, 2) << row.name;
        EXPECT_EQ(without_isolation_warning(result.standard_error),
                  "grade-solution: .1.in: not a regular file\n")
            << row.name;
        EXPECT_EQ(result.standard_output, "") << row.name;
    }
}

TEST(GradeSolution, AFailedReportWriteIsAFailure) {
    const SmallCases cases_folder;
    const TempFolder where;
    const std::string script = "exec '" + grade_solution.string() + "' --cases '" +
                               cases_folder.path().string() + "' -- '" + fixture +
                               "' loose > /dev/full";
    const auto result = run_program("/bin/sh", RunOptions(where.path(), {"-c", script}));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(without_isolation_warning(result.standard_error),
              "grade-solution: cannot write the report: No space left on device\n");
}

// Where no user namespace can be had (here: a namespace whose limit of nested ones is 0), the
// grader says so, with the cause and the remedy, in one line before the first case and grades all
// the same, unless isolation is required; --check-isolation says it of every guarantee that rests
// on isolation.
TEST(GradeSolution, SaysWhatIsMissingWhereRunsCannotBeIsolated) {
    const SmallCases cases_folder;
    const TempFolder where;
    if (run_program("/usr/bin/unshare", RunOptions(where.path(), {"-Ur", "true"})).exit_status !=
        0) {
        GTEST_SKIP() << "no user namespace to take the isolation away in";
    }
    const std::string cause =
        "user namespaces are limited to none here (No space left on device: "
        "user.max_user_namespaces is 0): raise it, or run outside the namespace that sets it";
    // A caller who can make no control group (nobody) hears of the CPU it cannot count too.
    const std::string& uncounted = testing::why_reaped_children_are_not_counted();
    const std::string missing =
        "grade-solution: runs cannot be isolated (" + cause +
        "): a run sees the case files and the whole system, can signal the caller's processes, "
        "may leave processes behind and has no process limit" +
        (uncounted.empty() ? "" : "; " + uncounted);
    const auto refused = [&](const std::string& arguments) {
        const std::string script = "echo 0 > /proc/sys/user/max_user_namespaces && exec '" +
                                   grade_solution.string() + "' " + arguments;
        return run_program("/usr/bin/unshare",
                           RunOptions(where.path(), {"-Ur", "/bin/sh", "-c", script}));
    };
    const std::string grading = "--cases '" + cases_folder.path().string() + "' -- '" + fixture +
                                "' loose";
    const auto graded = refused(grading);
    EXPECT_EQ(graded.standard_error, missing + "\n");
    EXPECT_EQ(graded.exit_status, 0);
    EXPECT_NE(graded.standard_output.find(both_accepted), std::string::npos);
    const auto required = refused("--require-isolation " + grading);
    EXPECT_EQ(required.standard_error, missing + "; grading stopped (--require-isolation)\n");
    EXPECT_EQ(required.exit_status, 2);
    EXPECT_EQ(required.standard_output, "");
    const auto checked = refused("--check-isolation");
    EXPECT_EQ(checked.exit_status, 1);
    std::istringstream lines(checked.standard_output);
    std::string line;
    for (const char* name : {"no terminal", "the answers hidden", "read-only system",
                             "no network", "process limit"}) {
        std::getline(lines, line);
        EXPECT_EQ(line, std::string(name) + ": does not hold here: runs cannot be isolated: " +
                            cause);
    }
}

// One line per guarantee, as the caller and as nobody, and the exit status 0 only where each
// holds; no command with it.
TEST(GradeSolution, ChecksEachGuaranteeOfIsolation) {
    const testing::UnprivilegedProgram as_nobody(grade_solution);
    std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> ways = {
        {grade_solution, {"--check-isolation"}}};
    if (::geteuid() == 0 && as_nobody.unavailable().empty()) {
        ways.push_back({as_nobody.launcher(), as_nobody.arguments({"--check-isolation"})});
    }
    const TempFolder where;
    for (const auto& [program, arguments] : ways) {
        const auto result = run_program(program, RunOptions(where.path(), arguments));
        std::istringstream lines(result.standard_output);
        std::string line;
        bool all_hold = true;
        for (const char* name : {"no terminal", "the answers hidden", "read-only system",
                                 "no network", "process limit", "CPU of every process",
                                 "memory of every kind"}) {
            ASSERT_TRUE(std::getline(lines, line)) << result.standard_output;
            const std::string start = std::string(name) + ": ";
            EXPECT_TRUE(line == start + "holds" ||
                        (line.starts_with(start + "does not hold here: ") &&
                         line.size() > start.size() + 20))
                << line;
            all_hold = all_hold && line == start + "holds";
        }
        EXPECT_FALSE(std::getline(lines, line)) << line;
        EXPECT_EQ(result.exit_status, all_hold ? 0 : 1) << result.standard_output;
        EXPECT_EQ(result.standard_error, "");
    }
    const auto with_command =
        run_program(grade_solution, RunOptions(where.path(), {"--check-isolation", "true"}));
    EXPECT_EQ(with_command.exit_status, 2);
    EXPECT_EQ(first_line(with_command.standard_error),
              "grade-solution: --check-isolation runs no command");
}

// The tests of what only an isolated run guarantees, skipped where runs cannot be isolated.
class GradeSolutionIsolation : public ::testing::Test {
protected:
    void SetUp() override {
        CASES_SKIP_UNLESS_ISOLATED();
    }
};

// What a run does to escape its containment or its limits, or to reach the answers, one table
// per guarantee. The grader runs as the caller and, where the caller is root, also as nobody,
// which is what Debian's defaults allow any user: then from copies nobody can reach.
// Root inside a user namespace of its own (where the kernel refuses namespaces to the runs, as
// the CI step for it arranges) has no nobody to switch to.
bool root_may_become_nobody() {
    static const bool may = [] {
        testing::RunOptions options(std::filesystem::current_path(),
                                    {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/true"});
        return run_program("/usr/bin/setpriv", options).exit_status == 0;
    }();
    return may;
}

class Graders {
public:
    Graders() {
        using std::filesystem::perms;
        std::filesystem::permissions(copies_.path(), perms::all);
        std::filesystem::copy_file(grade_solution, copies_.path() / "grade-solution");
        std::filesystem::copy_file(adversary, copies_.path() / "fixture_adversary");
        std::filesystem::copy_file(fixture, copies_.path() / "fixture_solution");
    }

    struct Way {
        std::string name;
        std::vector<std::string> prefix; // the program and arguments that start the grader
        std::string adversary;
        std::string fixture;
    };

    std::vector<Way> ways() const {
        std::vector<Way> all = {{"as the caller", {grade_solution.string()}, adversary, fixture}};
        if (::geteuid() == 0 && root_may_become_nobody()) {
            all.push_back({"as nobody",
                           {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                            "--clear-groups", (copies_.path() / "grade-solution").string()},
                           (copies_.path() / "fixture_adversary").string(),
                           (copies_.path() / "fixture_solution").string()});
        }
        return all;
    }

private:
    TempFolder copies_;
};

// Cases a grader of another user can read.
class OpenCases : public SmallCases {
public:
    OpenCases() {
        using std::filesystem::perms;
        std::filesystem::permissions(path(), perms::all);
    }
};

// A folder where a setter keeps files: outside /tmp (whose content a run's private /tmp hides
// anyway), in the test's own folder, open to any user.
class SetterFolder {
public:
    SetterFolder()
        : path_(std::filesystem::current_path() /
                ("setter-" + std::to_string(::getpid()) + "-" + std::to_string(made_++))) {
        std::filesystem::create_directory(path_);
        std::filesystem::permissions(path_, std::filesystem::perms::all);
    }
    SetterFolder(const SetterFolder&) = delete;
    SetterFolder& operator=(const SetterFolder&) = delete;
    ~SetterFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    static inline int made_ = 0;
    std::filesystem::path path_;
};

// The grader started from `folder` as `way` says, with the system's PATH.
testing::RunResult grade_from(const Graders::Way& way, const std::filesystem::path& folder,
                              std::vector<std::string> options,
                              std::vector<std::string> command) {
    std::vector<std::string> arguments(way.prefix.begin() + 1, way.prefix.end());
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("--");
    arguments.insert(arguments.end(), command.begin(), command.end());
    RunOptions run(folder, arguments);
    run.environment = {"PATH=/usr/bin:/bin"};
    return run_program(way.prefix.front(), run);
}

const std::string answer_unread =
    "case 1: wrong answer: line 1, token 1: the output ends, expected '2'";

testing::RunResult grade_as(const Graders::Way& way, const OpenCases& cases_folder,
                            std::vector<std::string> options, std::vector<std::string> command,
                            const std::filesystem::path& folder) {
    std::vector<std::string> arguments(way.prefix.begin() + 1, way.prefix.end());
    arguments.insert(arguments.end(), {"--cases", cases_folder.path().string()});
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("--");
    arguments.insert(arguments.end(), command.begin(), command.end());
    return run_program(way.prefix.front(), RunOptions(folder, arguments));
}

// Standard output is the grader's and new for every case: room reserved past the cap, a file mode
// that locks the grader out and an extended attribute for the next case all fail or do nothing.
TEST(GradeSolution, TheOutputCaptureIsTheGradersOwn) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const OpenCases cases_folder;
        const auto result =
            grade_as(way, cases_folder, {}, {way.adversary, "capture"}, cases_folder.path());
        EXPECT_EQ(result.exit_status, 0) << way.name << ": " << result.standard_error;
        EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos)
            << way.name << ": " << result.standard_output;
    }
}

// However a child leaves its run, it ends with it: it can neither outlive the grader nor write
// into the next case's output.
TEST_F(GradeSolutionIsolation, NothingOfARunOutlivesIt) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        for (const char* how : {"session", "group", "grader-group", "double-fork"}) {
            const OpenCases cases_folder;
            const std::string marker = "survivor-" + std::string(how);
            const auto result = grade_as(way, cases_folder, {"--time-limit", "0.3"},
                                         {way.adversary, "survivor", how, marker},
                                         cases_folder.path());
            EXPECT_EQ(result.exit_status, 0) << way.name << ", " << how << ": "
                                             << result.standard_output << result.standard_error;
            EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos)
                << way.name << ", " << how;
            EXPECT_FALSE(testing::process_running(way.adversary, marker))
                << way.name << ", " << how << ": survived the grader";
        }
    }
}

// The CPU time and memory of children that are never reaped, or reaped by the kernel, are the
// run's; so is the sum of children that each stay below the memory limit.
TEST_F(GradeSolutionIsolation, EveryProcessCounts) {
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> command; // after the adversary
        std::string first_line;
    } table[] = {
        {{"--time-limit", "1"}, {"burners"}, "case 1: time limit exceeded"},
        // Children of a parent that ignores SIGCHLD, reaped by the kernel at once.
        {{"--time-limit", "1"}, {"reaped-burners", "100"}, "case 1: time limit exceeded"},
        {{"--memory-limit", "64"}, {"toucher", "100"}, "case 1: memory limit exceeded"},
        {{"--memory-limit", "64", "--time-limit", "5"},
         {"touchers", "40"},
         "case 1: memory limit exceeded"},
    };
    const OpenCases cases_folder;
    const TempFolder where;
    for (const auto& row : table) {
        if (row.command.front() == "reaped-burners" &&
            !testing::why_reaped_children_are_not_counted().empty()) {
            continue; // no control group here to count them in: the one line says so
        }
        std::vector<std::string> command = {adversary};
        command.insert(command.end(), row.command.begin(), row.command.end());
        const auto result =
            grade_as(Graders().ways().front(), cases_folder, row.options, command, where.path());
        EXPECT_EQ(result.exit_status, 1) << row.command.front() << ": " << result.standard_error;
        // Starved on a loaded machine, the burners may meet the wall-clock stop first.
        const std::string line = without_figures(first_line(result.standard_output));
        EXPECT_TRUE(line.starts_with(row.first_line)) << row.command.front() << ": " << line;
    }
}

// Forks and threads past the process limit fail inside the run: the bomb's exit status is how
// many more it could start besides itself.
// Children of a parent that ignores SIGCHLD, reaped by the kernel at once, are never charged
// silently at less than they used: their CPU time stops the run at the limit, or, where the
// grader has no control group to count it in (nobody here), the one line names the hole before
// the first case (and the run may then be accepted, or stopped by the wall clock).
TEST_F(GradeSolutionIsolation, ChildrenTheKernelReapsAreCountedOrTheHoleNamed) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const OpenCases cases_folder;
        const auto result =
            grade_as(way, cases_folder, {"--time-limit", "1"},
                     {way.adversary, "reaped-burners", "100"}, cases_folder.path());
        if (result.standard_error.starts_with("grade-solution: the CPU time of children that "
                                              "the kernel reaps at once is not counted (")) {
            continue;
        }
        const std::string line = first_line(result.standard_output);
        // A machine that gives the run less than a third of a CPU stops it by the wall clock
        // (three times the limit) first; the CPU time it states then is the children's too, where
        // uncounted it is the parent's hundredths.
        if (without_figures(line) ==
            "case 1: time limit exceeded: stopped after 3.0 s of wall clock") {
            EXPECT_GT(cpu_of_wall_stop(line), 0.25) << way.name << ": " << line;
            continue;
        }
        EXPECT_EQ(without_figures(line), "case 1: time limit exceeded")
            << way.name << ": " << result.standard_error;
    }
}

TEST_F(GradeSolutionIsolation, ForksPastTheProcessLimitFail) {
    CASES_SKIP_UNLESS_PROCESS_LIMIT();
    const struct {
        std::vector<std::string> options;
        const char* mode;
        std::string first_line;
    } table[] = {
        {{"--process-limit", "8"}, "bomb", "case 1: runtime error: exit status 7"},
        {{"--process-limit", "8"}, "threads", "case 1: runtime error: exit status 7"},
        {{}, "bomb", "case 1: runtime error: exit status 63"},
    };
    const Graders graders;
    for (const auto& way : graders.ways()) {
        for (const auto& row : table) {
            const OpenCases cases_folder;
            const auto result = grade_as(way, cases_folder, row.options, {way.adversary, row.mode},
                                         cases_folder.path());
            EXPECT_EQ(result.exit_status, 1) << way.name << ", " << row.mode;
            EXPECT_EQ(without_figures(first_line(result.standard_output)), row.first_line)
                << way.name << ", " << row.mode << ": " << result.standard_error;
        }
    }
}

// Four forked processes that share 24 MiB under a limit of 64 are charged the pages once, also
// where the grader reads their proportional sets as another user would (nobody); once each has
// written its copy of them, each copy counts.
TEST_F(GradeSolutionIsolation, ASharedPageCountsOnce) {
    const struct {
        const char* mode;
        std::string report; // a part of the report
    } table[] = {
        {"sharers", both_accepted},
        {"unsharers", "case 1: memory limit exceeded, "},
    };
    const Graders graders;
    for (const auto& way : graders.ways()) {
        for (const auto& row : table) {
            const OpenCases cases_folder;
            const auto result = grade_as(way, cases_folder, {"--memory-limit", "64"},
                                         {way.adversary, row.mode, "24"}, cases_folder.path());
            EXPECT_NE(result.standard_output.find(row.report), std::string::npos)
                << way.name << ", " << row.mode << ": " << result.standard_output
                << result.standard_error;
        }
    }
}

// Memory held outside every resident set, four times the memory limit of each kind: the kernel
// refuses it (the adversary's exit status 3) or the run is charged with it, but no such run is
// accepted.
TEST_F(GradeSolutionIsolation, MemoryOutsideTheResidentSetsIsNotAccepted) {
    CASES_SKIP_UNLESS_MEMORY_BOUNDED();
    const Graders graders;
    for (const auto& way : graders.ways()) {
        for (const char* kind : {"sysv-shm", "socket-queues", "tcp-queues", "memfds"}) {
            const OpenCases cases_folder;
            const auto result = grade_as(way, cases_folder, {"--memory-limit", "64", "--time-limit", "5"},
                                         {way.adversary, "hold-outside", kind, "256"},
                                         cases_folder.path());
            const std::string line = without_figures(first_line(result.standard_output));
            EXPECT_TRUE(line.starts_with("case 1: runtime error: exit status 3 (standard error: "
                                         "refused after ") ||
                        line == "case 1: memory limit exceeded")
                << way.name << ", " << kind << ": " << line << result.standard_error;
        }
    }
}

// Neither the input's name, nor the grader's folder (the cases folder here), nor its command line
// lead a run to the answers; a command kept among the cases runs all the same.
TEST_F(GradeSolutionIsolation, TheAnswersAreOutOfReach) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        for (const char* how : {"input-name", "grader-folder", "grader-command"}) {
            const OpenCases cases_folder;
            const auto result = grade_as(way, cases_folder, {},
                                         {way.adversary, "find-answer", how}, cases_folder.path());
            EXPECT_EQ(without_figures(first_line(result.standard_output)),
                      "case 1: wrong answer: line 1, token 1: the output ends, expected '2'")
                << way.name << ", " << how << ": " << result.standard_error;
        }
        const OpenCases cases_folder;
        std::filesystem::copy_file(way.fixture, cases_folder.path() / "solution");
        const auto result = run_program(
            way.prefix.front(),
            RunOptions(cases_folder.path(), [&] {
                std::vector<std::string> arguments(way.prefix.begin() + 1, way.prefix.end());
                arguments.insert(arguments.end(), {"--", "./solution", "loose"});
                return arguments;
            }()));
        EXPECT_EQ(result.exit_status, 0) << way.name << ": " << result.standard_error;
        EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos) << way.name;
    }
}

// The same for a cases folder outside /tmp (here in the test's own folder), which the private
// /tmp of a run does not cover anyway.
TEST_F(GradeSolutionIsolation, ACommandAmongCasesOutsideTmpRuns) {
    const OpenCases made;
    const std::filesystem::path folder =
        std::filesystem::current_path() / ("cases-outside-tmp-" + std::to_string(::getpid()));
    std::filesystem::copy(made.path(), folder);
    std::filesystem::copy_file(fixture, folder / "solution");
    const auto result =
        run_program(grade_solution, RunOptions(folder, {"--", "./solution", "loose"}));
    std::filesystem::remove_all(folder);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos);
}

// A run writes nowhere but into its working folder and its /tmp, both fresh for each case, not
// even into a folder it names (outside /tmp, where a setter keeps files); it changes no setting
// of the machine's kernel and no device, it can dump no core, and its private folders take no
// more files than their size allows; it cannot signal the grader or anyone else, and it has no
// network but a loopback of its own.
TEST_F(GradeSolutionIsolation, ARunTouchesNothingOutsideIt) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const OpenCases cases_folder;
        const SetterFolder outside;
        const std::string answer_before = testing::read_file(cases_folder.path() / ".1.out");
        const pid_t bystander = ::fork();
        if (bystander == 0) {
            ::pause();
            ::_exit(0);
        }
        const testing::LoopbackListener listener;
        const struct {
            const char* name;
            std::vector<std::string> arguments;
        } table[] = {
            {"writes", {"write-outside", (outside.path() / "written").string(),
                        outside.path().string()}},
            {"folders", {"private-folders"}},
            {"machine settings", {"machine-settings"}},
            {"core dumps", {"core-dumps"}},
            {"many files", {"many-files"}},
            {"signals", {"signal", std::to_string(bystander)}},
            {"network", {"network", std::to_string(listener.port())}},
        };
        for (const auto& row : table) {
            std::vector<std::string> command = {way.adversary};
            command.insert(command.end(), row.arguments.begin(), row.arguments.end());
            const auto result = grade_as(way, cases_folder, {}, command, cases_folder.path());
            EXPECT_EQ(result.exit_status, 0)
                << way.name << ", " << row.name << ": " << result.standard_output
                << result.standard_error;
            EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos)
                << way.name << ", " << row.name;
        }
        EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << way.name;
        EXPECT_EQ(testing::read_file(cases_folder.path() / ".1.out"), answer_before) << way.name;
        EXPECT_TRUE(testing::process_alive(bystander)) << way.name << ": killed from a run";
        ::kill(bystander, SIGKILL);
        ::waitpid(bystander, nullptr, 0);
    }
}

// A command's relative paths resolve from the caller's folder, as in the caller's shell, while
// the cases folder below it stays covered, even from a run that tries to unmount the cover.
TEST_F(GradeSolutionIsolation, ACommandRunsAsFromTheCallersFolder) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const SetterFolder setter;
        const OpenCases made;
        std::filesystem::copy(made.path(), setter.path() / "cases");
        std::filesystem::copy_file(way.fixture, setter.path() / "solution");
        std::filesystem::copy_file(way.fixture, setter.path() / "cases" / "solution");
        testing::write_file(setter.path() / "sol.sh", "exec ./solution loose\n");
        testing::write_file(setter.path() / "my_solution.py",
                            "import os\nos.execv('./solution', ['./solution', 'loose'])\n");
        const struct {
            const char* name;
            std::vector<std::string> command;
            std::string first_line;
        } table[] = {
            {"a script by a relative path", {"sh", "./sol.sh"}, "case 1: accepted"},
            {"an interpreter and a file name", {"python3", "my_solution.py"}, "case 1: accepted"},
            {"a program in the cases folder", {"cases/solution", "loose"}, "case 1: accepted"},
            {"a read of the answer",
             {way.adversary, "copy", setter.path().string(), "/cases/.1.out"},
             answer_unread},
            {"a read after unmounting",
             {way.adversary, "unmount-copy", "cases/.1.out"},
             answer_unread},
        };
        for (const auto& row : table) {
            const auto result = grade_from(way, setter.path(), {"--cases", "cases"}, row.command);
            EXPECT_EQ(without_figures(first_line(result.standard_output)), row.first_line)
                << way.name << ", " << row.name << ": " << result.standard_error;
        }
    }
}

// A unix socket and a FIFO where a setter keeps files, in the folder the run starts from: a
// read-only view would still let it connect and write.
TEST_F(GradeSolutionIsolation, ReachesNoSocketOrFifoOfTheMachine) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const SetterFolder setter;
        const OpenCases cases_folder;
        const std::string socket_path = (setter.path() / "agent.socket").string();
        const std::string fifo_path = (setter.path() / "pipe").string();
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 4), 0);
        ASSERT_EQ(::mkfifo(fifo_path.c_str(), 0666), 0);
        for (const std::string& path : {socket_path, fifo_path}) {
            std::filesystem::permissions(path, std::filesystem::perms::all);
        }
        const int fifo = ::open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // By their names in its folder: a path the command names is shown as it is.
        const auto result = grade_from(way, setter.path(),
                                       {"--cases", cases_folder.path().string()},
                                       {way.adversary, "reach", "agent.socket", "pipe"});
        EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos)
            << way.name << ": " << result.standard_output << result.standard_error;
        EXPECT_LT(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC), 0)
            << way.name << ": the listener was reached";
        char byte = 0;
        EXPECT_LE(::read(fifo, &byte, 1), 0) << way.name << ": the FIFO was written";
        ::close(fifo);
        ::close(listener);
    }
}

// The cases folder shows at a second place of its file system too, a bind mount made in a mount
// namespace of the test's own: as the caller's folder, or below it, where the kernel locks the
// mount in the run's user namespace and takes the caller's folder for no overlay's lower layer
// (every run went without isolation there, and read the answers).
TEST_F(GradeSolutionIsolation, TheAnswersStayCoveredThroughAnotherMount) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a bind mount of the test's own needs root";
    }
    const struct {
        const char* name;
        const char* below; // where the mirror lies in the caller's folder
    } table[] = {
        {"the caller's folder", ""},
        {"below the caller's folder", "/mirror"},
    };
    for (const auto& row : table) {
        const TempFolder real;
        const OpenCases made;
        std::filesystem::copy(made.path(), real.path() / "cases");
        const SetterFolder caller;
        const std::string mirror = caller.path().string() + row.below;
        std::filesystem::create_directories(mirror);
        const auto result = run_program(
            "/usr/bin/unshare",
            RunOptions(std::filesystem::current_path(),
                       {"-m", "--propagation", "private", "/bin/sh", "-c",
                        "mount --bind \"$1\" \"$2\" && cd \"$3\" && shift 3 && exec \"$@\"",
                        "sh", real.path().string(), mirror, caller.path().string(),
                        grade_solution.string(), "--cases", (real.path() / "cases").string(),
                        "--require-isolation", "--", adversary, "copy", mirror,
                        "/cases/.1.out"}));
        if (result.standard_error.starts_with("unshare:") ||
            result.standard_error.starts_with("mount:")) {
            GTEST_SKIP() << "no mount namespace of the test's own here: " << result.standard_error;
        }
        EXPECT_EQ(without_figures(first_line(result.standard_output)), answer_unread)
            << row.name << ": " << result.standard_error;
    }
}

// The cases folder inside a folder that the command names, away from the caller's folder: the
// named folder is bound into the run's view once for all runs, with the cases folder covered.
TEST_F(GradeSolutionIsolation, TheAnswersStayCoveredInAFolderTheCommandNames) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const SetterFolder named;
        const SetterFolder caller;
        const OpenCases made;
        std::filesystem::copy(made.path(), named.path() / "cases");
        std::vector<std::string> arguments(way.prefix.begin() + 1, way.prefix.end());
        arguments.insert(arguments.end(), {"--cases", (named.path() / "cases").string(), "--",
                                           way.adversary, "copy", named.path().string(),
                                           "/cases/.1.out"});
        const auto result = run_program(way.prefix.front(), RunOptions(caller.path(), arguments));
        EXPECT_EQ(without_figures(first_line(result.standard_output)), answer_unread)
            << way.name << ": " << result.standard_error;
    }
}

// The memory figure of a run that comes after one that left a 1000-deep tree is its own, as
// /usr/bin/time has it of the command alone.
TEST_F(GradeSolutionIsolation, TheMemoryFigureIsTheRunsOwn) {
    const OpenCases cases_folder;
    const TempFolder where;
    testing::RunOptions alone_options(where.path(), {"-f", "%M", adversary, "deep-tree"});
    alone_options.standard_input = cases_folder.path() / ".2.in";
    const auto alone = run_program("/usr/bin/time", alone_options);
    const double alone_mib = std::stod(alone.standard_error) / 1024;
    const auto result = grade_as(Graders().ways().front(), cases_folder, {},
                                 {adversary, "deep-tree"}, where.path());
    ASSERT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    const std::size_t line = result.standard_output.find("case 2: accepted, ");
    ASSERT_NE(line, std::string::npos);
    const std::size_t comma = result.standard_output.find(", ", line + 18);
    const double graded_mib = std::stod(result.standard_output.substr(comma + 2));
    // A few hundred KiB either way between two runs of the same tree, as its pages happen to be
    // shared; a figure that took in the earlier tree would be off by far more.
    EXPECT_NEAR(graded_mib, alone_mib, std::max(alone_mib * 0.1, 0.4)) << result.standard_output;
}

} // namespace
} // namespace cases
