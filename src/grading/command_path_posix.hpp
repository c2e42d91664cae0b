// The program of a command, found from the grader's folder before any run starts: the run's
// working folder is empty, so a relative path or a relative entry of PATH (".", or an empty one)
// would otherwise be looked up there. A program that cannot be run for a reason a user can mend
// at once is refused with what to type instead.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cases {

// The command with its program as an absolute path where one is found; a bare name that no entry
// of PATH holds is left to exec, which reports why. Throws Failure, "cannot run PROGRAM: ...",
// for a program in the current folder named without "./" ("not found in PATH; did you mean
// ./PROGRAM?"), a file without its run bit ("Permission denied; ... chmod +x PROGRAM"), and a
// relative path when the current folder is gone.
std::vector<std::string> resolved_command(std::vector<std::string> words);

// The command's arguments that name a path from `folder` (`my_solution.py`, `./sol.sh`) as absolute
// paths, for a run that starts elsewhere: without isolation a run cannot see the caller's folder
// behind a private layer, so it starts in its own working folder instead.
std::vector<std::string> arguments_from(const std::filesystem::path& folder,
                                        std::vector<std::string> words);

} // namespace cases
