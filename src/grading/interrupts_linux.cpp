/*
 * Installation makes an eventfd, then points the stop signals at a handler that records the
 * signal's number and adds 1 to the eventfd's counter, which makes the descriptor readable.
 * Nothing here reads the counter back, so a watcher in one thread does not use up the event for
 * the others. Installation has to come before a runner asks for the descriptor.
 */
#include "grading/interrupts.hpp"

#include "failure.hpp"
#include "system/system_reason.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace cases {

namespace {

volatile std::sig_atomic_t arrived_signal = 0;
int interrupt_event = -1;

extern "C" void on_interrupt(int signal) {
    // The handler may break in between a failed call and the reading of its errno, which write
    // could overwrite.
    const int saved = errno;
    arrived_signal = signal;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(interrupt_event, &one, sizeof one);
    errno = saved;
}

} // namespace

void install_interrupt_handling() {
    if (interrupt_event < 0) {
        interrupt_event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (interrupt_event < 0) {
            throw Failure("cannot make an event descriptor: " +
                          system_reason(errno));
        }
    }
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // A null new action only asks, so an ignored signal stays ignored.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
}

int interrupt_descriptor() {
    return interrupt_event;
}

int interrupting_signal() {
    return arrived_signal;
}

} // namespace cases
