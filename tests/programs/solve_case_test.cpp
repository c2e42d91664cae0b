// solve-case as a judge runs it: the answer file's bytes for every generated case, and one line
// naming the fault for bad input.
#include "case_files/case_format.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;

// The build passes the program paths in as macros; as path objects they can be handed to
// run_program or, through string(), put into a shell command.
const std::filesystem::path solve_case = SOLVE_CASE_PATH;
const std::filesystem::path gen_cases = GEN_CASES_PATH;

// The text goes to the program byte for byte through a file, so carriage returns, tabs and a
// missing final newline arrive as written. The folder lasts only for this call, so callers may use
// the result's status and text but no file of the run.
testing::RunResult solve(const std::string& input) {
    const TempFolder folder;
    testing::write_file(folder.path() / "input", input);
    RunOptions options(folder.path());
    options.standard_input = folder.path() / "input";
    return run_program(solve_case, options);
}

TEST(SolveCase, AnswersEveryGeneratedCaseWithTheAnswerFileBytes) {
    const TempFolder folder;
    // ASSERT stops the test here: without the generated files, each comparison below would only
    // repeat this failure.
    ASSERT_EQ(run_program(gen_cases, RunOptions(folder.path())).exit_status, 0);
    for (int number = generated_first_case; number <= generated_last_case; ++number) {
        RunOptions options(folder.path());
        options.standard_input = folder.path() / input_file_name(number);
        const auto result = run_program(solve_case, options);
        EXPECT_EQ(result.exit_status, 0) << number;
        EXPECT_EQ(result.standard_error, "") << number;
        // Whole contents are compared, so a differing space or final newline fails too.
        EXPECT_EQ(result.standard_output,
                  testing::read_file(folder.path() / answer_file_name(number)))
            << number;
    }
}

TEST(SolveCase, AnswersHandMadeCasesAsAJudgeFeedsThem) {
    // Each answer is the highest number of subsets sharing a sum, then the sums that reach it, in
    // ascending order. For 5 5 10, the sums 5, 10 and 15 each come from two subsets, while 0 and
    // 20 come from one, hence "2" and "5 10 15 ". The empty subset counts, which is why 0 appears
    // in the first row. The space after the last sum is part of the expected bytes.
    const struct {
        std::string input;
        std::string answer;
    } table[] = {
        {"1 99999999", "1\n0 99999999 "},
        // All sums distinct: every one of the 2^n sums is a best sum.
        {"\r\n3\t1\r\n2 4\n\n", "1\n0 1 2 3 4 5 6 7 "},
        {"3\n5 5 10 ", "2\n5 10 15 "},
    };
    for (const auto& row : table) {
        const auto result = solve(row.input);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.standard_output, row.answer);
    }
}

TEST(SolveCase, BadInputGetsOneLineAndNoAnswer) {
    // Lines and columns count from 1, and a fault is placed at the start of the offending token.
    // Input that ends early is placed one past its last character: "1 2" fills columns 1 to 3, so
    // column 4. A count of 21 is refused before the elements are looked at, so the row does not
    // complain that only three follow.
    const struct {
        std::string input;
        std::string message;
    } table[] = {
        {"3\n1 x 3", "line 2, column 3: expected element 2 of 3, found 'x'"},
        {"2\n1 100000000",
         "line 2, column 3: element 2 of 2 is larger than 99999999, expected 1 to "
         "99999999"},
        // Twenty digits: 2^64 + 5, which a reader without its guard would wrap to 5.
        {"1\n18446744073709551621",
         "line 2, column 1: element 1 of 1 is larger than 99999999, expected 1 to 99999999"},
        {"3\n1 2", "line 2, column 4: the input ends where element 3 of 3 should be"},
        {"2\n1 2 3", "line 2, column 5: expected the end of the input after element 2 of 2, found "
                     "'3'"},
        {"21\n1 2 3", "line 1, column 1: the element count is larger than 20, expected 1 to 20"},
    };
    for (const auto& row : table) {
        const auto result = solve(row.input);
        EXPECT_EQ(result.exit_status, 1) << row.input;
        EXPECT_EQ(result.standard_output, "") << row.input;
        // Equality with the full text also proves that one fault is reported and nothing follows
        // it.
        EXPECT_EQ(result.standard_error, "solve-case: standard input: " + row.message + "\n");
    }
}

// Standard input that cannot be read at all: a folder, or no descriptor 0.
TEST(SolveCase, AnUnreadableInputGetsOneLine) {
    const TempFolder folder;
    RunOptions from_folder(folder.path());
    from_folder.standard_input = folder.path();
    // The quotes keep a path with spaces one word in the shell command.
    const std::string program = "'" + solve_case.string() + "'";
    // Both programs run while the table is built, so the loop only checks stored results. A folder
    // can be opened for reading but fails at the first read; "<&-" starts the program with
    // descriptor 0 closed.
    const struct {
        const char* name;
        testing::RunResult result;
        std::string message;
    } table[] = {
        {"folder", run_program(solve_case, from_folder), "Is a directory"},
        {"closed", run_program("/bin/sh", RunOptions(folder.path(), {"-c", program + " <&-"})),
         "Bad file descriptor"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.result.exit_status, 1) << row.name;
        EXPECT_EQ(row.result.standard_output, "") << row.name;
        EXPECT_EQ(row.result.standard_error,
                  "solve-case: standard input: cannot read: " + row.message + "\n")
            << row.name;
    }
}

TEST(SolveCase, AFailedAnswerWriteIsReported) {
    const TempFolder folder;
    // Twenty powers of two: all 2^20 sums distinct, an answer of megabytes.
    std::string input = "20\n";
    // The elements run from 1 to 524288, within the element limit, and 20 is the largest count
    // accepted, so the input is valid and only the write can fail.
    for (int power = 0; power < 20; ++power) {
        input += std::to_string(1 << power) + ' ';
    }
    testing::write_file(folder.path() / "input", input);
    RunOptions options(folder.path());
    options.standard_input = folder.path() / "input";
    options.file_size_limit = 4096; // room for the message on standard error
    const auto result = run_program(solve_case, options);
    // Crossing the file size limit also raises SIGXFSZ, which kills a process by default; status 2
    // and the message require that the signal does not end the program. Status 1 is for bad input,
    // 2 for a failure to write.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_error, "solve-case: cannot write the answer: File too large\n");
}

TEST(SolveCase, UsageAndVersionThatCannotBeWrittenAreReported) {
    const TempFolder folder;
    const struct {
        const char* option;
        const char* what;
    } table[] = {{"--help", "usage"}, {"--version", "version"}};
    for (const auto& row : table) {
        // Writes to /dev/full fail with ENOSPC. Only standard output is redirected, so the message
        // still reaches the captured standard error, and exec makes the status the program's own.
        const std::string script =
            "exec '" + solve_case.string() + "' " + row.option + " > /dev/full";
        const auto result = run_program("/bin/sh", RunOptions(folder.path(), {"-c", script}));
        EXPECT_EQ(result.exit_status, 2) << row.option;
        EXPECT_EQ(result.standard_error, std::string("solve-case: cannot write the ") + row.what +
                                             ": No space left on device\n");
    }
}

TEST(SolveCase, Usage) {
    const TempFolder folder;
    const auto version = run_program(solve_case, RunOptions(folder.path(), {"--version"}));
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.standard_output, "solve-case " CASES_VERSION "\n");
    const auto help = run_program(solve_case, RunOptions(folder.path(), {"--help"}));
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix and leaves the rest of the help text free to change.
    EXPECT_EQ(help.standard_output.rfind("Usage: solve-case [--]\n", 0), 0U);
    // The "--" ends the options but does not make an operand acceptable: the program reads
    // standard input only.
    for (const std::vector<std::string>& misuse :
         {std::vector<std::string>{"--bogus"}, {"input.txt"}, {"--", "input.txt"}}) {
        const auto result = run_program(solve_case, RunOptions(folder.path(), misuse));
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.standard_output, "");
    }
}

} // namespace
} // namespace cases
