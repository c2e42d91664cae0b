/*
 * Turns a command's words into ones that still name the same files once a run has left the
 * caller's folder. The program is settled first, by its own path if it holds a slash and through
 * PATH if not; a refusal is thrown as a Failure. Arguments are rewritten separately, and only
 * where they name something that exists.
 */
#include "grading/command_path_posix.hpp"

#include "failure.hpp"
#include "system/system_reason.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace cases {

namespace {

// The program a bare name stands for, found as the shell finds it. None when no entry holds it.
std::optional<std::filesystem::path> find_in_path(const std::string& name) {
    const char* const path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    std::string_view entries = path;
    // An empty entry counts as the current folder. With PATH as ":/bin", the first round tries the
    // current folder, remove_prefix(1) leaves "/bin", and the second round is the last.
    for (;;) {
        const std::size_t colon = entries.find(':');
        const std::string_view entry = entries.substr(0, colon);
        std::error_code error;
        const std::filesystem::path candidate =
            std::filesystem::absolute(entry.empty() ? "." : std::filesystem::path(entry), error) /
            name;
        // Searchable folders pass X_OK too, so the test for a regular file must stay.
        if (!error && std::filesystem::is_regular_file(candidate, error) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        entries.remove_prefix(colon + 1);
    }
}

// A regular file that nobody may run: a script saved without its run bit, typically.
bool lacks_run_bit(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

} // namespace

// Needs at least one word, since front() of an empty vector is undefined. The words are taken by
// value and program refers into them, so assigning it changes the result.
std::vector<std::string> resolved_command(std::vector<std::string> words) {
    std::string& program = words.front();
    const std::string cannot_run = "cannot run " + program + ": ";
    if (program.find('/') != std::string::npos) {
        if (lacks_run_bit(program)) {
            throw Failure(cannot_run + system_reason(EACCES) + "; it lacks its run bit: chmod +x " +
                          program);
        }
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(program, error);
        if (error) {
            throw Failure(cannot_run + "cannot find the current folder: " + error.message());
        }
        program = absolute.string();
    } else if (const auto found = find_in_path(program)) {
        program = found->string();
    } else if (std::error_code error; std::filesystem::is_regular_file(program, error)) {
        throw Failure(cannot_run + "not found in PATH; did you mean ./" + program +
                      (lacks_run_bit(program) ? ", after chmod +x " + program : "") + "?");
    }
    return words;
}

std::vector<std::string> arguments_from(const std::filesystem::path& folder,
                                        std::vector<std::string> words) {
    for (std::size_t index = 1; index < words.size(); ++index) {
        const std::filesystem::path word = words[index];
        std::error_code error;
        // With folder /home/a, "./sol.sh" becomes "/home/a/sol.sh" if that exists; "-n" stays as
        // it is unless a file has that name.
        if (!folder.empty() && !word.empty() && word.is_relative() &&
            std::filesystem::exists(folder / word, error)) {
            words[index] = (folder / word).lexically_normal().string();
        }
    }
    return words;
}

} // namespace cases
