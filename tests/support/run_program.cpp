/*
 * Runs a program by fork and execve and reports how it ended and what it wrote. The parent
 * prepares the argument words, the environment and the capture paths before the fork, since the
 * child may not allocate memory safely; the child then sets up streams, folder, limit and signals
 * in that order. Output goes to files in a temporary folder rather than through pipes, so the
 * parent can simply wait and read them afterwards. A failed setup step or exec shows as exit
 * status 127.
 */
#include "run_program.hpp"

#include "temp_folder.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cases::testing {

namespace {

// The caller's environment with `changes` ("NAME=VALUE") set or replaced.
std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> words;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view word = *entry;
        // The names are compared with their '=' included, so a change "PATH=/bin" replaces
        // "PATH=/usr/bin" but leaves "PATHS=x" alone.
        const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            return word.substr(0, word.find('=') + 1) == change.substr(0, change.find('=') + 1);
        });
        if (!replaced) {
            words.emplace_back(word);
        }
    }
    words.insert(words.end(), changes.begin(), changes.end());
    return words;
}

// The pointers lead into `words`, which must stay alive and unchanged until the exec. The null at
// the end is how execve finds the end of the list.
std::vector<char*> null_terminated(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const char* program, char* const* argv, char* const* envp,
                             const RunOptions& options, const char* output_path,
                             const char* error_path) {
    // The streams are opened before the chdir below, so a relative input path is taken from the
    // caller's folder, not from the program's.
    const int input = ::open(
        options.standard_input.empty() ? "/dev/null" : options.standard_input.c_str(), O_RDONLY);
    int output = -1;
    if (options.output_reader_gone) {
        int ends[2];
        // With the reading end closed, a write raises SIGPIPE, or fails with EPIPE if that signal
        // is ignored. If the pipe cannot be made, output stays -1 and the check below ends the
        // child.
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            output = ends[1];
        }
    } else {
        output = ::open(output_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const int error = ::open(error_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(error, 2) < 0 || ::chdir(options.folder.c_str()) != 0) {
        ::_exit(127);
    }
    // The child is already inside the folder, so the program starts in a working folder that no
    // longer has a name. rmdir takes only an empty folder; with entries in it the child exits with
    // 127.
    if (options.remove_folder_first && ::rmdir(options.folder.c_str()) != 0) {
        ::_exit(127);
    }
    if (options.file_size_limit) {
        // Soft and hard limit are the same, so an unprivileged program cannot raise its limit
        // again. Both outlast the exec.
        const rlimit limit{static_cast<rlim_t>(*options.file_size_limit),
                           static_cast<rlim_t>(*options.file_size_limit)};
        ::signal(SIGXFSZ, SIG_DFL); // as a shell leaves it, whatever this process does with it
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(127);
        }
    }
    ::signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    ::execve(program, argv, envp);
    ::_exit(127);
}

} // namespace

RunResult run_program(const std::filesystem::path& program, const RunOptions& options) {
    // Lives until the function returns, so the capture files are still there when they are read
    // back.
    const TempFolder captures;
    const std::string output_path = (captures.path() / "stdout").string();
    const std::string error_path = (captures.path() / "stderr").string();
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    const std::vector<char*> argv = null_terminated(words);
    std::vector<std::string> environment = environment_with(options.environment);
    const std::vector<char*> envp = null_terminated(environment);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot fork");
    }
    // exec_child does not return, so what follows runs in the parent alone.
    if (child == 0) {
        exec_child(words[0].c_str(), argv.data(), envp.data(), options, output_path.c_str(),
                   error_path.c_str());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        throw std::runtime_error("cannot wait for the child");
    }
    RunResult result;
    // A status of 127 may come from the child's setup or from the program itself; the two look the
    // same here.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // In that case the child made no output file, and read_file would throw.
    if (!options.output_reader_gone) {
        result.standard_output = read_file(output_path);
    }
    result.standard_error = read_file(error_path);
    return result;
}

} // namespace cases::testing
