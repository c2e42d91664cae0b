// Tests of how a command's words are taken from the caller's folder for a run that starts in its
// own working folder.
#include "grading/command_path_posix.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cases {
namespace {

TEST(ArgumentsFrom, NamesTheCallersFilesByAbsolutePathsAndLeavesTheRest) {
    const testing::TempFolder caller;
    testing::write_file(caller.path() / "my_solution.py", "");
    testing::write_file(caller.path() / "sol.sh", "");
    std::filesystem::create_directory(caller.path() / "lib");
    const std::string at = caller.path().string();
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> expected;
    } table[] = {
        {{"/usr/bin/python3", "my_solution.py"}, {"/usr/bin/python3", at + "/my_solution.py"}},
        {{"/bin/sh", "./sol.sh", "-x"}, {"/bin/sh", at + "/sol.sh", "-x"}},
        {{"/bin/sh", "lib"}, {"/bin/sh", at + "/lib"}},
        // Not a path of the caller's folder, already absolute, or the program itself.
        {{"/bin/sh", "missing.py", "/etc/hostname", ""},
         {"/bin/sh", "missing.py", "/etc/hostname", ""}},
        {{"sol.sh"}, {"sol.sh"}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(arguments_from(caller.path(), row.words), row.expected)
            << row.words[1 % row.words.size()];
    }
    EXPECT_EQ(arguments_from({}, {"/bin/sh", "sol.sh"}),
              (std::vector<std::string>{"/bin/sh", "sol.sh"}));
}

} // namespace
} // namespace cases
