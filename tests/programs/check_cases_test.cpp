// check-cases as a user runs it: its report and its exit status.
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;

const std::filesystem::path check_cases = CHECK_CASES_PATH;
const std::filesystem::path gen_cases = GEN_CASES_PATH;

std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CheckCases, ReportsEveryCaseAndTheSummary) {
    const TempFolder folder;
    ASSERT_EQ(run_program(gen_cases, RunOptions(folder.path())).exit_status, 0);

    const auto good = run_program(check_cases, RunOptions(folder.path())); // the current folder
    EXPECT_EQ(good.exit_status, 0);
    EXPECT_EQ(good.standard_error, "");
    EXPECT_EQ(line_count(good.standard_output), 16U);
    EXPECT_EQ(good.standard_output.rfind("case 16: ok, best multiplicity 2, 528 sums\n", 0), 0U);
    EXPECT_NE(good.standard_output.find("\n15 of 15 cases verified\n"), std::string::npos);

    testing::write_file(folder.path() / ".17.out", "3\n5 ");
    std::filesystem::remove(folder.path() / ".30.in");
    const TempFolder elsewhere;
    const auto bad =
        run_program(check_cases, RunOptions(elsewhere.path(), {folder.path().string()}));
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_NE(bad.standard_output.find("\ncase 17: .17.out: line 2, column 1: sum 5, expected "),
              std::string::npos)
        << bad.standard_output;
    EXPECT_NE(
        bad.standard_output.find(
            "\ncase 30: .30.in: cannot read: No such file or directory\n13 of 15 cases verified\n"),
        std::string::npos)
        << bad.standard_output;
}

TEST(CheckCases, AnEmptyFolderFailsEveryCase) {
    const TempFolder folder;
    const auto result = run_program(check_cases, RunOptions(folder.path()));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.standard_output.find("\n0 of 15 cases verified\n"), std::string::npos);
}

TEST(CheckCases, UsageAndFolderErrors) {
    const TempFolder folder;
    const auto help = run_program(check_cases, RunOptions(folder.path(), {"--help"}));
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.standard_output.rfind("Usage: check-cases [FOLDER]\n", 0), 0U);

    struct Misuse {
        std::vector<std::string> arguments;
        std::string first_line;
    };
    const Misuse table[] = {
        {{"--bogus"}, "check-cases: unknown option --bogus"},
        {{"a", "b"}, "check-cases: more than one folder given"},
        {{"missing"}, "check-cases: cannot read folder missing: No such file or directory"},
    };
    for (const Misuse& row : table) {
        const auto result = run_program(check_cases, RunOptions(folder.path(), row.arguments));
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.standard_output, "");
        EXPECT_EQ(result.standard_error.substr(0, result.standard_error.find('\n')),
                  row.first_line);
    }
}

} // namespace
} // namespace cases
