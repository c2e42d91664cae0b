/*
 * Opens a pseudo-terminal, starts the program on its terminal side and collects from the master
 * side what the program shows. The parent keeps its own descriptor of the terminal side open
 * throughout, so the input left over and the settings can still be inspected after the child is
 * gone. The settings are read before the fork and again at the end, and the loop between them
 * finishes when the child ends, stops or runs out of time.
 */
#include "support/terminal_program.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace cases::testing {

namespace {

constexpr tcflag_t watched_settings = ECHO | ICANON | TOSTOP;

// Reads until nothing is left. The master must be non-blocking by then, or the last read would
// wait for more output instead of returning.
void read_available(int master, std::string& shown) {
    char chunk[4096];
    for (;;) {
        const ::ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got <= 0) {
            return;
        }
        shown.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace

TerminalRun run_in_terminal(const std::filesystem::path& program,
                            std::vector<std::string> arguments, const std::filesystem::path& folder,
                            uid_t owner) {
    int master = -1;
    int terminal = -1;
    char name[128] = {};
    if (::openpty(&master, &terminal, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    TerminalRun run;
    run.name = name;
    // A group of -1 leaves the terminal's group as it is.
    if (::fchown(terminal, owner, static_cast<gid_t>(-1)) != 0) {
        throw std::runtime_error("cannot give the pseudo-terminal to its user");
    }
    termios before{};
    ::tcgetattr(terminal, &before);
    for (std::string& word : arguments) {
        if (const auto at = word.find("{terminal}"); at != std::string::npos) {
            word.replace(at, 10, run.name);
        }
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (std::string& word : arguments) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // Only a session leader without a controlling terminal can take one, so setsid comes before
    // TIOCSCTTY.
    if (child == 0) {
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        for (int stream = 0; stream < 3; ++stream) {
            ::dup2(terminal, stream);
        }
        ::close(terminal);
        ::close(master);
        if (::chdir(folder.c_str()) == 0) {
            ::execv(program.c_str(), argv.data());
        }
        ::_exit(127);
    }
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // A program that is stopped or hangs is killed a minute on; the wait is only that long when
    // something went wrong.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    for (;;) {
        // Output ends the poll early; otherwise it returns after 50 ms, so the state of a silent
        // child is still checked about 20 times a second.
        pollfd readable{master, POLLIN, 0};
        ::poll(&readable, 1, 50);
        // Emptying the master on each round keeps a program that writes a lot from blocking on a
        // full terminal.
        read_available(master, run.shown);
        // WUNTRACED has a stopped child reported as well; without it a stop would look like a hang
        // until the deadline.
        const pid_t seen = ::waitpid(child, &status, WNOHANG | WUNTRACED);
        if (seen == child && WIFSTOPPED(status)) {
            // Recorded before the kill, because the second waitpid overwrites the status. `ended`
            // stays false, so the exit status is reported as -1.
            run.stopped = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        if (seen == child) {
            run.ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
    }
    // Fetches what the program wrote between the last read and its end.
    read_available(master, run.shown);
    run.exit_status = run.ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Asked on the terminal side, where the count is of input that no one has read.
    int pending = 0;
    ::ioctl(terminal, TIOCINQ, &pending);
    run.pending = static_cast<std::size_t>(pending);
    termios after{};
    ::tcgetattr(terminal, &after);
    // Only the watched flags are compared; a change to another setting goes unnoticed.
    run.settings_kept = (before.c_lflag & watched_settings) == (after.c_lflag & watched_settings);
    ::close(terminal);
    ::close(master);
    return run;
}

} // namespace cases::testing
