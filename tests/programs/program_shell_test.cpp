// What every program does the same way: how it ends on a failure of its own, and the messages of
// its command line.
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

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
        EXPECT_EQ(last_line(result.standard_error).rfind(std::string(row.name) + ": ", 0), 0U)
            << result.standard_error;
        EXPECT_EQ(result.standard_error.find("terminate"), std::string::npos)
            << result.standard_error;
        EXPECT_TRUE(scratch.names().empty()) << row.name << ": its scratch folder is left";
    }
}

} // namespace
} // namespace cases
