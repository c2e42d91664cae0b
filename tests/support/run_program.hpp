// Runs one of the built programs in a child process, as a user would from a shell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cases::testing {

struct RunOptions {
    explicit RunOptions(std::filesystem::path working_folder, std::vector<std::string> words = {})
        : folder(std::move(working_folder)), arguments(std::move(words)) {}

    std::filesystem::path folder;
    std::vector<std::string> arguments;   // after the program name
    bool remove_folder_first = false;     // enter the folder, then remove it
    std::optional<long> file_size_limit;  // in bytes, with SIGXFSZ at its default action
    std::filesystem::path standard_input; // empty: /dev/null
    std::vector<std::string> environment; // "NAME=VALUE", set or replaced for the program
    // Standard output is a pipe whose reader has gone, as at the left of "| head -1" once head
    // has exited; otherwise a file the result shows.
    bool output_reader_gone = false;
    bool ignore_sigpipe = false; // as a caller may leave it; otherwise at its default, as a shell
};

struct RunResult {
    int exit_status = -1; // -1 if the program did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string standard_output;
    std::string standard_error;
};

RunResult run_program(const std::filesystem::path& program, const RunOptions& options);

} // namespace cases::testing
