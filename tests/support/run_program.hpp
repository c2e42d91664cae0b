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
    std::vector<std::string> arguments;  // after the program name
    bool remove_folder_first = false;    // enter the folder, then remove it
    std::optional<long> file_size_limit; // in bytes, with SIGXFSZ at its default action
};

struct RunResult {
    int exit_status = -1; // -1 if the program did not exit normally
    std::string standard_output;
    std::string standard_error;
};

RunResult run_program(const std::filesystem::path& program, const RunOptions& options);

} // namespace cases::testing
