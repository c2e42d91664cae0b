/*
 * Starts a program with fork and execve, its standard error captured in a file, and lets a test
 * poll it, signal it and collect its end. Polling leaves the ended child unreaped, so `running`
 * may be called any number of times before `wait`, which reaps it and then reads the capture.
 */
#include "support/background_program.hpp"

#include "support/process_watch.hpp"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cases::testing {

BackgroundProgram::BackgroundProgram(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     const TempFolder& scratch, int ignored_signal) {
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers refer into `words`, which must stay unchanged until execve.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::string tmpdir = "TMPDIR=" + scratch.path().string();
    std::string path = "PATH=/usr/bin:/bin";
    char* const environment[] = {tmpdir.data(), path.data(), nullptr};
    const std::string error_path = (captures_.path() / "stderr").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        const int error = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(error, 2);
        // An ignored signal stays ignored across execve. With `ignored_signal` 0 none matches, so
        // all four get their defaults.
        for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
            ::signal(signal, signal == ignored_signal ? SIG_IGN : SIG_DFL);
        }
        ::execve(argv[0], argv.data(), environment);
        ::_exit(127);
    }
}

std::pair<int, std::string> BackgroundProgram::wait() const {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(captures_.path() / "stderr")};
}

bool BackgroundProgram::running() const {
    // Zeroed, since with WNOHANG a `si_pid` still 0 means that no child has ended; WNOWAIT keeps
    // the status for `wait`.
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == 0;
}

bool wait_for_process(const std::string& program, const std::string& marker,
                      const BackgroundProgram& starter) {
    // The second look catches a process that appeared after the first one but before `starter` was
    // found ended.
    while (!process_running(program, marker)) {
        if (!starter.running()) {
            return process_running(program, marker);
        }
        ::usleep(10'000);
    }
    return true;
}

} // namespace cases::testing
