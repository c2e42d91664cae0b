/*
 * Sends report text to stdout and turns a failed write into a Failure. A broken pipe also sets a
 * flag that stays set, so the program can later ask whether the reader has gone and end by
 * SIGPIPE.
 */
#include "output/standard_output.hpp"

#include "failure.hpp"
#include "system/system_reason.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifndef _WIN32
#include <signal.h>
#endif

namespace cases {

namespace {

// Report lines may come from the worker threads of a parallel grading.
std::atomic<bool> reader_gone{false};

} // namespace

void write_standard_output(std::string_view text, std::string_view what) {
    // The flush brings errors of buffered bytes out now, while `what` can still name them.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        if (error == EPIPE) {
            reader_gone = true;
        }
        throw Failure("cannot write " + std::string(what) + ": " + system_reason(error));
    }
}

void write_report_text(const std::string& text) {
    write_standard_output(text, "the report");
}

void write_report_line(const std::string& line) {
    write_report_text(line + "\n");
}

bool report_reader_gone() {
    return reader_gone;
}

#ifndef _WIN32

bool sigpipe_at_default() {
    // A null new action only queries the current one.
    struct sigaction current {};
    return ::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

void end_by_sigpipe() {
    // The default action must be back before the unblocking, which delivers a pending SIGPIPE at
    // once; while blocked, a raised one would merely wait.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    std::raise(SIGPIPE);
    std::_Exit(2); // not reached: the signal's default action ends the process
}

#endif

} // namespace cases
