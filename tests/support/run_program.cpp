#include "run_program.hpp"

#include "temp_folder.hpp"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cases::testing {

namespace {

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const char* program, char* const* argv, const RunOptions& options,
                             const char* output_path, const char* error_path) {
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open(output_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int error = ::open(error_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(error, 2) < 0 || ::chdir(options.folder.c_str()) != 0) {
        ::_exit(127);
    }
    if (options.remove_folder_first && ::rmdir(options.folder.c_str()) != 0) {
        ::_exit(127);
    }
    if (options.file_size_limit) {
        const rlimit limit{static_cast<rlim_t>(*options.file_size_limit),
                           static_cast<rlim_t>(*options.file_size_limit)};
        ::signal(SIGXFSZ, SIG_DFL); // as a shell leaves it, whatever this process does with it
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(127);
        }
    }
    ::execv(program, argv);
    ::_exit(127);
}

} // namespace

RunResult run_program(const std::filesystem::path& program, const RunOptions& options) {
    const TempFolder captures;
    const std::string output_path = (captures.path() / "stdout").string();
    const std::string error_path = (captures.path() / "stderr").string();
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (child == 0) {
        exec_child(words[0].c_str(), argv.data(), options, output_path.c_str(), error_path.c_str());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        throw std::runtime_error("cannot wait for the child");
    }
    RunResult result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.standard_output = read_file(output_path);
    result.standard_error = read_file(error_path);
    return result;
}

} // namespace cases::testing
