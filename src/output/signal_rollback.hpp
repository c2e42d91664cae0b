// Rolling back temporary files when a signal ends the process. The temporary files that exist are
// listed in static buffers, which the handler reads with async-signal-safe calls only; the list
// and the files change together while the signals are held. Windows has none of these signals:
// there the list is not kept and nothing is installed.
#pragma once

#include <filesystem>
#include <system_error>
#ifndef _WIN32
#include <signal.h>
#endif

namespace cases {

// From here on SIGINT, SIGTERM and SIGHUP remove every listed temporary file, then end the process
// by the same signal at its default action, so the caller sees the usual status (130 from a shell
// for Ctrl-C). A signal that was ignored on entry (nohup, a background job) stays ignored. SIGXFSZ
// is ignored, so that a write past the file size limit fails with an error of its own instead of
// killing the process with its temporary file in place.
void install_signal_rollback();

// While one lives, the signals above wait, so that their handler sees the list and the files in
// step. Everything that creates, renames or removes a listed file does so under one.
class SignalsHeld {
public:
    SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld();

private:
#ifndef _WIN32
    sigset_t saved_;
#endif
};

// Adds `path` to the list and sets `slot` to its place in it. Fails if the list is full or the
// path too long for its buffer. Call with the signals held.
std::error_code remember_for_signals(const std::filesystem::path& path, int& slot);

// Takes the path in `slot` off the list. Call with the signals held.
void forget_for_signals(int slot) noexcept;

} // namespace cases
