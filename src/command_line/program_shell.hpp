// The shell every program's main runs in: its words as UTF-8 on every platform, --help and
// --version answered on standard output, usage errors in a few lines, and whatever the program
// throws (a Failure, running out of memory, a system error) turned into "NAME: message" and the
// failure status, after the destructors of the program's scratch space have run.
#pragma once

#include "command_line/option_scan.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cases {

struct Program {
    const char* name;
    const char* usage;
    const char* version;    // the version number alone
    int failure_status = 2; // a failure of the program itself, and a usage error
};

// The words after the program's name. On Windows from the wide command line, whose narrow argv
// loses what the code page cannot hold.
std::vector<std::string> program_arguments(int argc, char** argv);

// A word of the command line that names a file or folder.
std::filesystem::path argument_path(const std::string& word);

// Runs `body`, which returns the exit status. Where SIGPIPE was at its default when the program
// started, a failure that found the report's reader gone ends it by SIGPIPE, quietly, as a
// filter of a pipeline ends.
int run_program(const Program& program, const std::function<int()>& body);

// "NAME: what" on standard error, and where the usage is; returns the failure status.
int usage_error(const Program& program, const std::string& what);

// The exit status of answering --help or --version, if the command line asks for either.
std::optional<int> answer_help_or_version(const Program& program,
                                          const ScannedCommandLine& scanned);

} // namespace cases
