// What every program does the same way: how it ends on a failure of its own, and the messages of
// its command line.
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;

std::string last_line(const std::string& text) {
    const std::string lines = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    return lines.substr(lines.rfind('\n') + 1);
}

// A relative command needs the working folder; without it the program reports that like any
// failure of its own, and leaves no scratch folder behind.
TEST(ProgramShell, AFailureOutsideARunIsReportedAndLeavesNothingBehind) {
    const TempFolder cases_folder;
    ASSERT_EQ(run_program(GEN_CASES_PATH, RunOptions(cases_folder.path())).exit_status, 0);
    const struct {
        const char* name;
        const char* program;
        std::vector<std::string> arguments;
    } table[] = {
        {"grade-solution",
         GRADE_SOLUTION_PATH,
         {"--cases", cases_folder.path().string(), "--", "./solution"}},
        {"stress-solution",
         STRESS_SOLUTION_PATH,
         {"--tries", "1", "--seed", "1", "--", "./solution"}},
    };
    for (const auto& row : table) {
        const TempFolder scratch;
        const TempFolder parent;
        RunOptions options(parent.path() / "gone", row.arguments);
        std::filesystem::create_directory(options.folder);
        options.remove_folder_first = true;
        options.environment = {"TMPDIR=" + scratch.path().string()};
        const auto result = run_program(row.program, options);
        EXPECT_EQ(result.exit_status, 2) << row.name << ": signal " << result.signal;
        // Where runs cannot be isolated, a line saying so comes first.
        EXPECT_EQ(last_line(result.standard_error),
                  std::string(row.name) + ": cannot run ./solution: cannot find the current " +
                      "folder: No such file or directory")
            << result.standard_error;
        EXPECT_TRUE(scratch.names().empty()) << row.name << ": its scratch folder is left";
    }
}

// Each message says what to type instead, in a few lines: the usage is one --help away.
TEST(ProgramShell, CommandLineMessagesSayWhatToType) {
    const TempFolder cases_folder;
    ASSERT_EQ(run_program(GEN_CASES_PATH, RunOptions(cases_folder.path())).exit_status, 0);
    const std::string cases = cases_folder.path().string();
    const TempFolder where;
    std::filesystem::copy_file(SOLVE_CASE_PATH, where.path() / "my-solution");
    testing::write_file(where.path() / "my-script", "#!/bin/sh\nexec cat\n");
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        std::string last_line; // of standard error: a line about isolation may come first
        bool usage_error = true;
    } table[] = {
        {GRADE_SOLUTION_PATH,
         {"--tme-limit", "1", "true"},
         "grade-solution: unknown option --tme-limit; did you mean --time-limit?"},
        {GRADE_SOLUTION_PATH,
         {"--jbos=2", "true"},
         "grade-solution: unknown option --jbos; did you mean --jobs?"},
        {EXPORT_PACKAGE_PATH,
         {"--memory", "64", "package"},
         "export-package: unknown option --memory; did you mean --memory-limit?"},
        {SOLVE_CASE_PATH,
         {"--verison"},
         "solve-case: unknown option --verison; did you mean --version?"},
        {CHECK_CASES_PATH, {"--bogus"}, "check-cases: unknown option --bogus"},
        {CHECK_CASES_PATH, {"a", "--cases", "b"}, "check-cases: more than one folder given"},
        {CHECK_CASES_PATH, {"--cases=b", "a"}, "check-cases: more than one folder given"},
        {STRESS_SOLUTION_PATH,
         {"--seed=x", "true"},
         "stress-solution: --seed takes a number from 0 to 18446744073709551615, not x"},
        {GRADE_SOLUTION_PATH, {"--json=yes", "true"}, "grade-solution: --json takes no value"},
        {GRADE_SOLUTION_PATH,
         {"--time-limit", "1.0000000", "true"},
         "grade-solution: --time-limit takes at most six decimals, not 1.0000000"},
        {GRADE_SOLUTION_PATH,
         {"--time-limit", ".5", "true"},
         "grade-solution: --time-limit takes a digit before the point, not .5"},
        {GRADE_SOLUTION_PATH,
         {"--time-limit=1.", "true"},
         "grade-solution: --time-limit takes a digit after the point, not 1."},
        {GRADE_SOLUTION_PATH,
         {"--cases=" + cases, "--", "my-solution"},
         "grade-solution: cannot run my-solution: not found in PATH; did you mean "
         "./my-solution?",
         false},
        {STRESS_SOLUTION_PATH,
         {"--tries", "1", "--", "my-script"},
         "stress-solution: cannot run my-script: not found in PATH; did you mean ./my-script, "
         "after chmod +x my-script?",
         false},
        {GRADE_SOLUTION_PATH,
         {"--cases", cases, "--", "./my-script"},
         "grade-solution: cannot run ./my-script: Permission denied; it lacks its run bit: "
         "chmod +x ./my-script",
         false},
    };
    for (const auto& row : table) {
        RunOptions options(where.path(), row.arguments);
        options.environment = {"PATH=/usr/bin:/bin"};
        const auto result = run_program(row.program, options);
        const std::string name = row.last_line.substr(0, row.last_line.find(':'));
        // A usage error costs its line and the pointer to --help, not the whole usage.
        const std::string end =
            row.last_line + "\n" +
            (row.usage_error ? "Try '" + name + " --help' for the usage.\n" : std::string());
        EXPECT_EQ(result.exit_status, 2) << row.last_line;
        EXPECT_TRUE(result.standard_error.ends_with(end))
            << result.standard_error << "expected at its end:\n"
            << end;
        EXPECT_EQ(result.standard_error.find("Usage:"), std::string::npos) << row.last_line;
    }
}

// The folder is taken as an option too, with its value joined or apart, as in the other programs.
TEST(ProgramShell, CheckCasesTakesTheFolderAsAnOption) {
    const TempFolder cases_folder;
    ASSERT_EQ(run_program(GEN_CASES_PATH, RunOptions(cases_folder.path())).exit_status, 0);
    const TempFolder where;
    const std::string folder = cases_folder.path().string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--cases", folder}, {"--cases=" + folder}, {"--", folder}}) {
        const auto result = run_program(CHECK_CASES_PATH, RunOptions(where.path(), arguments));
        EXPECT_EQ(result.exit_status, 0) << arguments.front() << ": " << result.standard_error;
        EXPECT_TRUE(result.standard_output.find("\n15 of 15 cases verified\n") != std::string::npos)
            << result.standard_output;
    }
}

} // namespace
} // namespace cases
