/*
 * Keeps a fixed table of paths that a signal handler unlinks before it lets the signal end the
 * process. remember_for_signals fills a slot and forget_for_signals frees it, both while a
 * SignalsHeld blocks the signals. Static buffers spare the handler any allocation or lock. On
 * Windows the same functions do nothing and report success.
 */
#include "output/signal_rollback.hpp"

#ifndef _WIN32
#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>
#endif

namespace cases {

#ifndef _WIN32

namespace {

// A program writes one file at a time; a few more places leave room for nested writers.
struct ListedPath {
    // The handler trusts `path` only while this is non-zero; volatile sig_atomic_t lets it read
    // the flag whole.
    volatile std::sig_atomic_t in_use = 0;
    char path[PATH_MAX] = {};
};

std::array<ListedPath, 8> listed_paths;

// Serves the blocked set, the handler's mask and the installation alike, so that the three cannot
// drift apart.
constexpr std::array rollback_signals = {SIGINT, SIGTERM, SIGHUP};

sigset_t rollback_signal_set() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : rollback_signals) {
        sigaddset(&signals, signal_number);
    }
    return signals;
}

extern "C" void roll_back_and_end(int signal_number) {
    for (const ListedPath& listed : listed_paths) {
        if (listed.in_use != 0) {
            ::unlink(listed.path);
        }
    }
    // The signal is blocked until the handler returns, and then ends the process by its default
    // action, as if it had never been caught.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

} // namespace

void install_signal_rollback() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction rollback {};
    rollback.sa_handler = roll_back_and_end;
    rollback.sa_mask = rollback_signal_set(); // one handler at a time
    for (const int signal_number : rollback_signals) {
        struct sigaction previous {};
        ::sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) {
            ::sigaction(signal_number, &rollback, nullptr);
        }
    }
}

SignalsHeld::SignalsHeld() {
    const sigset_t signals = rollback_signal_set();
    ::pthread_sigmask(SIG_BLOCK, &signals, &saved_);
}

// Restores the saved mask instead of unblocking, so that an inner hold leaves the signals blocked
// for the outer one. A signal that arrived meanwhile is delivered once they are unblocked.
SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

std::error_code remember_for_signals(const std::filesystem::path& path, int& slot) {
    const std::string_view text = path.native();
    // An equal size is refused too, as the terminating zero needs a byte: a buffer of 4096 holds
    // at most 4095.
    if (text.size() >= sizeof(ListedPath::path)) {
        return std::make_error_code(std::errc::filename_too_long);
    }
    for (std::size_t index = 0; index < listed_paths.size(); ++index) {
        ListedPath& listed = listed_paths[index];
        if (listed.in_use == 0) {
            std::memcpy(listed.path, text.data(), text.size());
            listed.path[text.size()] = '\0';
            // Keeps the compiler from setting the flag before the path is complete, which could
            // make the handler unlink a half-copied name.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            listed.in_use = 1;
            slot = static_cast<int>(index);
            return {};
        }
    }
    return std::make_error_code(std::errc::too_many_files_open);
}

void forget_for_signals(int slot) noexcept {
    // Clearing the flag is enough; the old path stays until the slot is reused.
    listed_paths[static_cast<std::size_t>(slot)].in_use = 0;
}

#else

void install_signal_rollback() {}

SignalsHeld::SignalsHeld() = default;

SignalsHeld::~SignalsHeld() = default;

std::error_code remember_for_signals(const std::filesystem::path&, int& slot) {
    slot = 0;
    return {};
}

void forget_for_signals(int) noexcept {}

#endif

} // namespace cases
