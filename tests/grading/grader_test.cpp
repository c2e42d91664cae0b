// The grading loop with a scripted runner in place of processes: which cases run, in which order,
// in what surroundings, and what the report says.
#include "case_files/case_format.hpp"
#include "failure.hpp"
#include "grading/grader.hpp"
#include "support/reference_tally.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace cases {
namespace {

using testing::TempFolder;

// Writes the scripted output of each case and records what each run was given.
class ScriptedRunner final : public ProcessRunner {
public:
    // Looked up with operator[], so an input without an entry gives an empty output, not an error.
    // Two cases with the same input content share one entry.
    std::map<std::string, std::string> output_for_input; // by the input's content
    std::vector<RunRequest> requests;
    std::vector<bool> working_folder_was_empty;
    // 0 means no interrupt: checks is raised before it is compared, so the first comparison
    // already sees 1.
    int interrupted_from_check = 0; // the check of the grading from which on it is interrupted
    int checks = 0;
    bool output_lost = false; // the capture gone before the grader reads it

    void stop_if_interrupted() override {
        if (++checks == interrupted_from_check) {
            throw Failure("interrupted by SIGINT");
        }
    }

    RunReport run(const RunRequest& request) override {
        requests.push_back(request);
        // Looked at before this run leaves its own file behind. is_directory comes first because
        // is_empty throws for a path that does not exist.
        working_folder_was_empty.push_back(std::filesystem::is_directory(request.working_folder) &&
                                           std::filesystem::is_empty(request.working_folder));
        // Litter for the next run: if the grader used the working folder again without clearing
        // it, the next entry of working_folder_was_empty would be false.
        testing::write_file(request.working_folder / "left-behind", "x");
        testing::write_file(request.output, output_for_input[testing::read_file(request.input)]);
        if (output_lost) {
            // Written first and then removed, so the run itself ends normally and only the
            // grader's later reading of the capture fails.
            std::filesystem::remove(request.output);
        }
        RunReport report;
        // The time grows by 10 ms with each run of this runner, 0.01 s for the first and 0.02 s
        // for the second, so the slowest case is known in advance. The memory is the same 1 MiB
        // for each run, which makes a tie.
        report.cpu_time = std::chrono::milliseconds(10 * static_cast<int>(requests.size()));
        report.peak_memory_bytes = 1 << 20;
        return report;
    }
};

void write_case(const std::filesystem::path& folder, int number,
                const std::vector<std::uint32_t>& elements) {
    // The input file and the input_file_text of the same elements are the same text, which is what
    // lets a test use that text as the key for a scripted output.
    testing::write_file(folder / input_file_name(number), input_file_text(elements));
    testing::write_file(folder / answer_file_name(number),
                        answer_file_text(testing::reference_tally(elements)));
}

struct Grading {
    bool all_accepted;
    std::vector<std::string> lines;
};

Grading grade(const std::filesystem::path& folder, ScriptedRunner& runner,
              const std::filesystem::path& scratch) {
    GradingSettings settings;
    settings.cases_folder = folder;
    settings.command = {"solution", "--flag"};
    Grading result;
    // If grade_solution throws, the Failure passes through and the lines collected so far are
    // lost. Tests that look at the lines after a failure call grade_solution themselves.
    result.all_accepted = grade_solution(
        settings, runner, scratch, [&](const std::string& line) { result.lines.push_back(line); });
    return result;
}

TEST(Grader, GradesEveryCaseInAscendingOrderInFreshFolders) {
    const TempFolder cases_folder;
    const TempFolder scratch;
    write_case(cases_folder.path(), 10, {1, 2, 4}); // all sums distinct: 8 best sums
    // Of the subset sums of 5, 5 and 10, the sums 5, 10 and 15 are each made in two ways, 0 and 20
    // in one. The best count is therefore 2, with the sums 5 10 15.
    write_case(cases_folder.path(), 9, {5, 5, 10}); // 10 > 9: not text order
    testing::write_file(cases_folder.path() / "notes.txt", "not a case");
    ScriptedRunner runner;
    // The first line ends in CR LF and the second in LF alone; the case must be accepted all the
    // same.
    runner.output_for_input[input_file_text(std::vector<std::uint32_t>{1, 2, 4})] =
        "1\r\n0 1 2 3 4 5 6 7\n";
    // Wrong at the second sum, 11 for 10, and also one sum short. The report names only the first
    // difference.
    runner.output_for_input[input_file_text(std::vector<std::uint32_t>{5, 5, 10})] = "2\n5 11 ";

    const Grading result = grade(cases_folder.path(), runner, scratch.path());
    EXPECT_FALSE(result.all_accepted);
    // Case 9 runs first and so takes 0.01 s, case 10 takes 0.02 s and is the slowest. Both used
    // 1.0 MiB, and the summary names the earlier case for the memory.
    EXPECT_EQ(result.lines,
              (std::vector<std::string>{"case 9: wrong answer: line 2, token 2: '11', expected '10', 0.01 s, 1.0 MiB",
                                        "case 10: accepted, 0.02 s, 1.0 MiB",
                                        "1 of 2 accepted; slowest: case 10, 0.02 s of 2.00 s; most "
                                        "memory: case 9, 1.0 MiB of 256 MiB"}));
    ASSERT_EQ(runner.requests.size(), 2U);
    EXPECT_EQ(runner.requests[0].input, cases_folder.path() / ".9.in");
    EXPECT_EQ(runner.requests[0].command, (std::vector<std::string>{"solution", "--flag"}));
    // The wall time allowed is 6 s, three times the 2.00 s that the summary line gives as the time
    // limit. The runner gets its limits in the request, so they are checked here and not by a real
    // run.
    EXPECT_EQ(runner.requests[0].limits.wall_time, std::chrono::seconds(6));
    EXPECT_EQ(runner.requests[0].limits.memory_bytes, 256U << 20);
    EXPECT_EQ(runner.requests[0].limits.output_bytes, 64U << 20);
    // The second true is the one that matters: the first run left a file behind, and the second
    // one did not see it.
    EXPECT_EQ(runner.working_folder_was_empty, (std::vector<bool>{true, true}));
    EXPECT_TRUE(scratch.names().empty()) << "the scratch space is removed";
}

TEST(Grader, AllAccepted) {
    const TempFolder cases_folder;
    const TempFolder scratch;
    write_case(cases_folder.path(), 1, {7});
    ScriptedRunner runner;
    // A single 7 has the sums 0 and 7, each made once. The output has no final line end and is
    // still accepted.
    runner.output_for_input[input_file_text(std::vector<std::uint32_t>{7})] = "1\n0 7";
    EXPECT_TRUE(grade(cases_folder.path(), runner, scratch.path()).all_accepted);
}

TEST(Grader, RefusesFoldersAndPackagesItCannotGrade) {
    const TempFolder scratch;
    // Files below this folder are taken as a package's, NAME.in with NAME.ans; files at the top
    // are taken as .N.in with .N.out. The table's messages differ accordingly.
    const std::filesystem::path package_data = std::filesystem::path("data") / "secret";
    const struct {
        const char* name;
        std::filesystem::path under; // where the files go: a package's data folder or the top
        std::vector<std::string> files;
        std::string message;
    } table[] = {
        {"no cases", "", {"notes.txt", ".16.in.tmp"}, " holds no cases (no .N.in with its .N.out)"},
        {"input without answer", "", {".3.in", ".4.in", ".4.out"},
         ": case 3 has .3.in but no .3.out (solve-case < .3.in > .3.out writes it)"},
        {"answer without input", "", {".4.out"}, ": case 4 has .4.out but no .4.in"},
        {"case number too large",
         "",
         {".3.in", ".3.out", ".9999999999.out", ".1234567890.in"},
         ": .1234567890.in: the case number is larger than " + std::to_string(max_case_number) +
             ", so no case can be numbered so"},
        {"package without cases", package_data, {"notes.txt", "1.out", ".3.in", ".3.out"},
         " holds no cases (no NAME.in with its NAME.ans)"},
        {"package input without answer", package_data, {"1.in", "2.in", "2.ans"},
         ": case 1 has 1.in but no 1.ans"},
        {"package answer without input", package_data, {"2.ans"}, ": case 2 has 2.ans but no 2.in"},
    };
    for (const auto& row : table) {
        const TempFolder cases_folder;
        // For a row with an empty `under` this names the temporary folder itself, which is there
        // already; create_directories accepts that.
        std::filesystem::create_directories(cases_folder.path() / row.under);
        for (const std::string& name : row.files) {
            // The content does not matter: each row must be refused by its file names before a run
            // could read a file.
            testing::write_file(cases_folder.path() / row.under / name, "1\n1 ");
        }
        ScriptedRunner runner;
        try {
            grade(cases_folder.path(), runner, scratch.path());
            ADD_FAILURE() << row.name << ": graded";
        } catch (const Failure& failure) {
            // Joining an empty path would add a trailing slash, and the folder in the expected
            // message has none. Hence the two branches.
            const std::filesystem::path named =
                row.under.empty() ? cases_folder.path() : cases_folder.path() / row.under;
            EXPECT_EQ(failure.what(), "folder " + named.string() + row.message)
                << row.name;
        }
        // A refusal comes before the first run, so a folder with one broken pair gets no partial
        // grading.
        EXPECT_TRUE(runner.requests.empty()) << row.name;
    }
}

// --case: which cases run, in case order whatever the order of the names, and the error that
// names the cases there are.
TEST(Grader, GradesOnlyTheNamedCases) {
    const TempFolder cases_folder;
    // The gaps are chosen for the list in the error: 1 to 4 are drawn together as 1-4, while the
    // neighbours 9 and 10 are listed one by one.
    for (const int number : {1, 2, 3, 4, 9, 10}) {
        write_case(cases_folder.path(), number, {static_cast<std::uint32_t>(number)});
    }
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> inputs; // the runs' input files, or the error
    } table[] = {
        {{}, {".1.in", ".2.in", ".3.in", ".4.in", ".9.in", ".10.in"}},
        {{"10", "2"}, {".2.in", ".10.in"}},
        {{"9", "9"}, {".9.in"}},
        {{"5"}, {"has no case 5; its cases are 1-4, 9, 10"}},
        {{"1", "01"}, {"has no case 01; its cases are 1-4, 9, 10"}},
        {{".1.in"}, {"has no case .1.in; its cases are 1-4, 9, 10"}},
    };
    for (const auto& row : table) {
        const TempFolder scratch;
        // No outputs are scripted, so each run writes an empty one. The verdicts play no part
        // here, only which inputs were run.
        ScriptedRunner runner;
        GradingSettings settings;
        settings.cases_folder = cases_folder.path();
        settings.command = {"solution"};
        // Names are compared as text, so 01 is not case 1, and a name given twice runs its case
        // once. One unknown name refuses the whole grading, even beside a known one as in the row
        // with 1 and 01.
        settings.only_cases = row.names;
        std::vector<std::string> inputs;
        try {
            grade_solution(settings, runner, scratch.path(), [](const std::string&) {});
            // Reached only if the grading did not throw. So inputs ends up holding either the
            // files that were run or the single error message, and one comparison serves both
            // kinds of row.
            for (const RunRequest& request : runner.requests) {
                inputs.push_back(request.input.filename().string());
            }
        } catch (const Failure& failure) {
            const std::string prefix = "folder " + cases_folder.path().string() + " ";
            const std::string message = failure.what();
            EXPECT_EQ(message.rfind(prefix, 0), 0U) << message;
            // The folder's path differs from run to run, so it is cut off before the message is
            // compared with the table.
            inputs.push_back(message.substr(prefix.size()));
            EXPECT_TRUE(runner.requests.empty());
        }
        EXPECT_EQ(inputs, row.inputs) << ::testing::PrintToString(row.names);
    }
}

TEST(Grader, NamesAPackagesCasesAsTheyAre) {
    const TempFolder package;
    const TempFolder scratch;
    const std::filesystem::path data = package.path() / "data" / "secret";
    std::filesystem::create_directories(data);
    const std::filesystem::path samples = package.path() / "data" / "sample";
    std::filesystem::create_directories(samples);
    for (const char* name : {"01", "02", "03", "big"}) {
        testing::write_file(data / (std::string(name) + ".in"), "1\n7\n");
        testing::write_file(data / (std::string(name) + ".ans"), "1\n0 7\n");
    }
    // The sample 02 has another input than the secret 02. As the runner picks its output by
    // content, this tells the two cases of the same name apart.
    testing::write_file(samples / "02.in", "1\n5\n");
    testing::write_file(samples / "02.ans", "1\n0 5\n");
    ScriptedRunner runner;
    // Only the sample gets a scripted output; the secret 02 writes an empty one, and its file must
    // be kept too.
    runner.output_for_input["1\n5\n"] = "1\n0 5\n";
    GradingSettings settings;
    settings.cases_folder = package.path();
    settings.command = {"solution"};
    // A plain name means a case in data/secret, and one in data/sample takes the prefix. The
    // sample is named second but must run first, since samples come before the secret cases.
    settings.only_cases = {"02", "sample/02"};
    const TempFolder parent;
    // A path below the temporary folder and not that folder itself, because the outputs folder
    // must not exist yet.
    settings.kept_outputs = parent.path() / "outputs";
    std::vector<std::string> lines;
    grade_solution(settings, runner, scratch.path(),
                   [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(runner.requests.size(), 2U);
    EXPECT_EQ(runner.requests[0].input, samples / "02.in");
    EXPECT_EQ(runner.requests[1].input, data / "02.in");
    // Two case lines and the summary.
    EXPECT_EQ(lines.size(), 3U);
    // The case name sample/02 becomes a subfolder, so its output does not collide with the 02.out
    // of the secret case.
    EXPECT_EQ(testing::read_file(parent.path() / "outputs" / "sample" / "02.out"), "1\n0 5\n");
    EXPECT_TRUE(std::filesystem::exists(parent.path() / "outputs" / "02.out"));
    // The outputs folder exists by now and would be a reason of its own to refuse the next
    // grading; the point here is the unknown name.
    settings.kept_outputs.reset();
    // 2 does not match 02. The list in the message also keeps 01, 02, 03 apart instead of drawing
    // them together as it does with numbered cases.
    settings.only_cases = {"2"};
    EXPECT_THROW(
        try {
            grade_solution(settings, runner, scratch.path(), [](const std::string&) {});
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "folder " + package.path().string() +
                                          " has no case 2; its cases are sample/02, 01, 02, "
                                          "03, big");
            // Thrown on so that EXPECT_THROW still sees the Failure after its text has been
            // checked.
            throw;
        },
        Failure);
}

// A runner whose run writes the given output and then ends as given.
class EndingRunner final : public ProcessRunner {
public:
    // As in ScriptedRunner the key is the input's content, and an input without an entry gives an
    // empty output and exit status 0.
    std::map<std::string, std::pair<std::string, int>> by_input; // output and exit status
    std::size_t runs = 0;

    void stop_if_interrupted() override {}

    RunReport run(const RunRequest& request) override {
        ++runs;
        const auto& [output, status] = by_input[testing::read_file(request.input)];
        testing::write_file(request.output, output);
        RunReport report;
        report.exit_status = status;
        return report;
    }
};

// Every run's output is kept byte for byte, a wrong or failed one's too, and beyond the point
// where the comparison stopped; the folder must be new.
TEST(Grader, KeepsEachRunsOutputInANewFolder) {
    const TempFolder cases_folder;
    const TempFolder scratch;
    const TempFolder parent;
    write_case(cases_folder.path(), 1, {7});
    write_case(cases_folder.path(), 2, {7, 8});
    write_case(cases_folder.path(), 3, {5});
    EndingRunner runner;
    // The right answer starts with 1, so the comparison can stop at the first token. The 200,000
    // digits and the words after them must be in the kept file even so.
    const std::string long_wrong = "9\n" + std::string(200'000, '1') + " and more";
    runner.by_input[input_file_text(std::vector<std::uint32_t>{7})] = {"1\n0 7", 0};
    runner.by_input[input_file_text(std::vector<std::uint32_t>{7, 8})] = {long_wrong, 0};
    // The length is given because the text holds a zero byte; built from the literal alone, the
    // string would end after "ab". The exit status 3 makes this the failed run.
    runner.by_input[input_file_text(std::vector<std::uint32_t>{5})] = {std::string("ab\0c", 4), 3};
    GradingSettings settings;
    settings.cases_folder = cases_folder.path();
    settings.command = {"solution"};
    settings.kept_outputs = parent.path() / "outputs";
    std::vector<std::string> lines;
    EXPECT_FALSE(grade_solution(settings, runner, scratch.path(),
                                [&](const std::string& line) { lines.push_back(line); }));
    // Three cases and the summary. An assertion that ends the test, since lines[2] is read next.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[2].rfind("case 3: runtime error: exit status 3", 0), 0U) << lines[2];
    const std::filesystem::path kept = parent.path() / "outputs";
    EXPECT_EQ(testing::read_file(kept / "1.out"), "1\n0 7");
    EXPECT_EQ(testing::read_file(kept / "2.out"), long_wrong);
    EXPECT_EQ(testing::read_file(kept / "3.out"), std::string("ab\0c", 4));
    // Exactly one file per case: nothing else of the run, such as the runner's working files, is
    // left among the outputs.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept),
                            std::filesystem::directory_iterator()),
              3);

    // Again into the same folder: refused before any run, and nothing in it replaced.
    testing::write_file(kept / "1.out", "mine");
    // Set back so that the count below covers the second grading alone.
    runner.runs = 0;
    try {
        grade_solution(settings, runner, scratch.path(), [](const std::string&) {});
        ADD_FAILURE() << "graded into a folder that exists";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "cannot make the folder " + kept.string() +
                                      " for the outputs: it exists, and --keep-outputs takes a "
                                      "new one");
    }
    EXPECT_EQ(runner.runs, 0U);
    // The text put there by hand is still in place, so the refusal came before the grader opened
    // the file for writing.
    EXPECT_EQ(testing::read_file(kept / "1.out"), "mine");
}

// An interrupt that comes when no run is going on: after the first of two runs (the second one
// does not start) and after the last one (no summary). The scratch space goes either way.
TEST(Grader, AnInterruptBetweenRunsStopsTheGrading) {
    const struct {
        const char* name;
        int interrupted_from_check;
        std::size_t runs;
        std::size_t lines;
    } table[] = {
        {"after the first run", 1, 1, 0},
        {"after the last run", 3, 2, 2},
    };
    // With two cases, the first check falls after the first run but before its line, hence one run
    // and no line. The third falls after both case lines and before the summary, hence two of
    // each. A check added to or moved in the grader shifts these numbers.
    for (const auto& row : table) {
        const TempFolder cases_folder;
        const TempFolder scratch;
        write_case(cases_folder.path(), 1, {7});
        write_case(cases_folder.path(), 2, {7, 8});
        ScriptedRunner runner;
        runner.interrupted_from_check = row.interrupted_from_check;
        // Declared outside the try block, so that the lines reported before the interrupt can
        // still be counted after it.
        std::vector<std::string> lines;
        GradingSettings settings;
        settings.cases_folder = cases_folder.path();
        settings.command = {"solution"};
        try {
            grade_solution(settings, runner, scratch.path(),
                           [&](const std::string& line) { lines.push_back(line); });
            ADD_FAILURE() << row.name << ": not stopped";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "interrupted by SIGINT") << row.name;
        }
        EXPECT_EQ(runner.requests.size(), row.runs) << row.name;
        EXPECT_EQ(lines.size(), row.lines) << row.name;
        EXPECT_TRUE(scratch.names().empty()) << row.name;
    }
}

// Like coreutils, the message ends with the system's reason.
TEST(Grader, AnOutputCaptureThatCannotBeReadNamesTheReason) {
    const TempFolder cases_folder;
    const TempFolder scratch;
    write_case(cases_folder.path(), 1, {7});
    ScriptedRunner runner;
    runner.output_lost = true;
    try {
        grade(cases_folder.path(), runner, scratch.path());
        ADD_FAILURE() << "graded without its output";
    } catch (const Failure& failure) {
        const std::string message = failure.what();
        // The start and the end of the message are checked apart, which leaves the path between
        // them open.
        EXPECT_EQ(message.rfind("cannot read the output capture ", 0), 0U) << message;
        EXPECT_TRUE(message.ends_with(": No such file or directory")) << message;
    }
    EXPECT_TRUE(scratch.names().empty());
}

TEST(Grader, GradesAPackageInTheOrderOfItsNames) {
    const TempFolder package;
    const TempFolder scratch;
    const std::filesystem::path data = package.path() / "data" / "secret";
    std::filesystem::create_directories(data);
    // As a judge holds them: LF line ends, a final line end, no trailing blanks.
    testing::write_file(data / "10.in", "1\n7\n");
    testing::write_file(data / "10.ans", "1\n0 7\n");
    testing::write_file(data / "09.in", "2\n5 5\n");
    testing::write_file(data / "09.ans", "2\n5\n");
    testing::write_file(data / "notes.txt", "not a case");
    ScriptedRunner runner;
    runner.output_for_input["1\n7\n"] = "1\n0 7\n";
    // The elements 5 and 5 make the sum 5 in two ways, so the count 2 is right and the 6 on the
    // second line is the first difference.
    runner.output_for_input["2\n5 5\n"] = "2\n6\n";
    GradingSettings settings;
    settings.cases_folder = package.path();
    settings.command = {"solution"};
    // With an expected verdict the return value says whether the grading came out as expected, not
    // whether all was accepted: here it is true with only one of two cases accepted.
    settings.expected = VerdictKind::wrong_answer;
    std::vector<std::string> lines;
    EXPECT_TRUE(grade_solution(settings, runner, scratch.path(),
                               [&](const std::string& line) { lines.push_back(line); }));
    ASSERT_EQ(runner.requests.size(), 2U);
    EXPECT_EQ(runner.requests[0].input, data / "09.in");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "case 09: wrong answer: line 2, token 1: '6', expected '5', 0.01 s, 1.0 MiB",
                         "case 10: accepted, 0.02 s, 1.0 MiB",
                         "1 of 2 accepted; slowest: case 10, 0.02 s of 2.00 s; most memory: case "
                         "09, 1.0 MiB of 256 MiB; as expected"}));

    // The same runner goes on, and its requests keep growing, so the two runs of this grading
    // report 30 and 40 ms. Of the case line only the part before such values is compared.
    settings.expected = VerdictKind::time_limit_exceeded;
    settings.json = true;
    lines.clear();
    EXPECT_FALSE(grade_solution(settings, runner, scratch.path(),
                                [&](const std::string& line) { lines.push_back(line); }));
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].rfind(R"({"case":"09","verdict":"wrong_answer",)", 0), 0U) << lines[0];
    // One wrong answer among the two cases makes wrong_answer the verdict of the whole. It is not
    // the expected time_limit_exceeded, so as_expected is false, as is the value returned above.
    EXPECT_EQ(lines[2], R"({"accepted":1,"cases":2,"verdict":"wrong_answer",)"
                        R"("expected":"time_limit_exceeded","as_expected":false})");
}

// A runner for one worker thread: the first case's run waits until every other case has been
// run by the other runners, so that its line is the last to be ready, and until the other
// runners have been ended and their slots removed, so that those ends come while it runs.
class OrderingRunner final : public ProcessRunner {
public:
    // What the runners of all workers have in common, guarded by mutex. The fields ending in
    // while_first_ran are a snapshot that the first case's run takes at the end of its wait; the
    // test reads them after the grading.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t finished = 0;
        std::size_t ended = 0;
        // To be set before the grading starts: the first case's run waits for workers - 1 ends,
        // which would wrap round if this were still 0.
        std::size_t workers = 0;
        std::size_t lines_while_first_ran = 0;
        std::size_t finished_while_first_ran = 0;
        std::size_t ended_while_first_ran = 0;
        std::size_t slots_left_while_first_ran = 0;
        // The output path of each run so far. Its parent folder is the worker's slot, so whether
        // that folder exists shows whether the slot has been removed.
        std::set<std::filesystem::path> outputs;
        // Points to the test's own vector and must be set before the grading, as the first case's
        // run reads its size. The test adds lines under the same mutex.
        std::vector<std::string>* lines = nullptr;
    };

    // Keeps only a reference, so the Shared must outlive the runner.
    OrderingRunner(Shared& shared, std::size_t cases) : shared_(shared), cases_(cases) {}

    // This and the fields below belong to one runner and are used without the lock, except that
    // end_runs raises ends under it. That holds as long as a single thread uses the runner, which
    // the test checks through this set.
    std::set<std::thread::id> threads;
    std::vector<std::filesystem::path> working_folders;
    int ends = 0;
    bool ran_after_end = false;
    bool told_last = false;
    std::vector<std::string> runs_told_last; // the first line of each run's input

    void stop_if_interrupted() override {}

    void next_run_is_last() override { told_last = true; }

    void end_runs() override {
        const std::lock_guard lock(shared_.mutex);
        ++ends;
        ++shared_.ended;
        // Wakes the first case's run, which may be waiting for this end.
        shared_.changed.notify_all();
    }

    RunReport run(const RunRequest& request) override {
        threads.insert(std::this_thread::get_id());
        working_folders.push_back(request.working_folder);
        ran_after_end = ran_after_end || ends > 0;
        const std::string input = testing::read_file(request.input);
        // Repeats the input's first line, the case number, which is also the whole answer in this
        // test's cases.
        testing::write_file(request.output, input.substr(0, input.find('\n')) + "\n");
        // Reading the flag also clears it, so the notice counts for the very next run and not for
        // later ones.
        if (std::exchange(told_last, false)) {
            runs_told_last.push_back(input.substr(0, input.find('\n')));
        }
        // Taken only after the files are written, so that those parts of the runs can overlap.
        std::unique_lock lock(shared_.mutex);
        shared_.outputs.insert(request.output);
        // The line end belongs to the test: a case 10 would start with "10" and not be taken for
        // the first.
        if (input.rfind("1\n", 0) == 0) {
            // Bounded, so that a grader that runs the cases one by one, or ends its runners only
            // after them all, fails instead of hanging.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Counts the other workers' slots that still exist. This run's own slot is left out
            // because it is in use until the run returns. To be called with the lock held, since
            // it goes through outputs.
            const auto slots_left = [&] {
                return std::count_if(shared_.outputs.begin(), shared_.outputs.end(),
                                     [&](const std::filesystem::path& output) {
                                         return output != request.output &&
                                                std::filesystem::exists(output.parent_path());
                                     });
            };
            // A worker removes its slot after its runner's end, without a word: looked for.
            while (!(shared_.finished == cases_ - 1 && shared_.ended == shared_.workers - 1 &&
                     slots_left() == 0) &&
                   std::chrono::steady_clock::now() < until) {
                // Waiting gives up the mutex, without which no other run could finish, no runner
                // could end and no line could be added. The timeout of 1 ms is needed because the
                // removal of a slot notifies nobody. With six cases and three workers, the wait is
                // over at five finished runs, two ends and no other slot left.
                shared_.changed.wait_for(lock, std::chrono::milliseconds(1));
            }
            // Taken whether the wait succeeded or ran out of time; in the second case the test's
            // expectations show which number fell short.
            shared_.lines_while_first_ran = shared_.lines->size();
            shared_.finished_while_first_ran = shared_.finished;
            shared_.ended_while_first_ran = shared_.ended;
            shared_.slots_left_while_first_ran = static_cast<std::size_t>(slots_left());
        }
        ++shared_.finished;
        shared_.changed.notify_all();
        return {};
    }

private:
    Shared& shared_;
    std::size_t cases_;
};

TEST(Grader, ParallelRunsReportInCaseOrder) {
    const TempFolder cases_folder;
    const TempFolder scratch;
    // Case n's input starts with n, and its answer is n with no sums: the output "n" matches it.
    constexpr std::size_t count = 6;
    for (std::size_t number = 1; number <= count; ++number) {
        testing::write_file(cases_folder.path() / input_file_name(static_cast<int>(number)),
                            std::to_string(number) + "\n1 ");
        testing::write_file(cases_folder.path() / answer_file_name(static_cast<int>(number)),
                            std::to_string(number) + "\n");
    }
    OrderingRunner::Shared shared;
    std::vector<std::string> lines;
    shared.lines = &lines;
    // The runners stay owned here for the whole test, since the grader gets plain pointers and the
    // records are read after it has returned.
    std::vector<std::unique_ptr<OrderingRunner>> owned;
    std::vector<ProcessRunner*> runners;
    for (int index = 0; index < 3; ++index) {
        owned.push_back(std::make_unique<OrderingRunner>(shared, count));
        runners.push_back(owned.back().get());
    }
    shared.workers = runners.size();
    GradingSettings settings;
    settings.cases_folder = cases_folder.path();
    settings.command = {"solution"};
    EXPECT_TRUE(grade_solution(
        settings, runners, scratch.path(),
        [&](const std::string& line) {
            // Needed because the line comes from the grading while another worker's run may be
            // reading the size of lines.
            const std::lock_guard lock(shared.mutex);
            lines.push_back(line);
        },
        RunnersAfter::ended));
    EXPECT_EQ(shared.finished_while_first_ran, count - 1) << "the other cases ran meanwhile";
    // The lines of cases 2 to 6 were ready by then but had to be held back, as case 1 comes first
    // in the report.
    EXPECT_EQ(shared.lines_while_first_ran, 0U) << "no line before the first case's";
    EXPECT_EQ(shared.ended_while_first_ran, runners.size() - 1)
        << "each worker ends its runner once it finds no case left, not after the others";
    EXPECT_EQ(shared.slots_left_while_first_ran, 0U)
        << "each worker removes its slot once it finds no case left";
    ASSERT_EQ(lines.size(), count + 1);
    for (std::size_t index = 0; index < count; ++index) {
        EXPECT_EQ(lines[index].rfind("case " + std::to_string(index + 1) + ": accepted", 0), 0U)
            << lines[index];
    }
    // A worker whose thread starts late may find every case taken: only those that ran count.
    std::set<std::filesystem::path> folders;
    std::size_t runners_that_ran = 0;
    std::vector<std::string> runs_told_last;
    for (const auto& runner : owned) {
        // Which worker gets the last case depends on timing, so the notices of all runners are put
        // together before they are compared.
        runs_told_last.insert(runs_told_last.end(), runner->runs_told_last.begin(),
                              runner->runs_told_last.end());
        EXPECT_LE(runner->threads.size(), 1U) << "a runner is used by one thread only";
        EXPECT_EQ(runner->ends, 1) << "each runner is ended once";
        EXPECT_FALSE(runner->ran_after_end);
        folders.insert(runner->working_folders.begin(), runner->working_folders.end());
        if (!runner->working_folders.empty()) {
            ++runners_that_ran;
            // The set drops repeated paths, so a size of 1 means that the runner had the same
            // working folder in all its runs.
            EXPECT_EQ(std::set(runner->working_folders.begin(), runner->working_folders.end())
                          .size(),
                      1U);
        }
    }
    EXPECT_EQ(runs_told_last, std::vector<std::string>{std::to_string(count)})
        << "the run of the last case to take, and only it, is said to be its runner's last";
    // While one runner waits in case 1, the other five cases must be run by someone else, so at
    // least one more has run. The third may have come too late for any.
    EXPECT_GE(runners_that_ran, 2U);
    // Each runner that ran adds one folder, so a folder shared by two of them would make the set
    // smaller than their number.
    EXPECT_EQ(folders.size(), runners_that_ran) << "each runner works in a folder of its own";
    EXPECT_TRUE(scratch.names().empty());
}

} // namespace
} // namespace cases
