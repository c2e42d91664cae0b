// Runs a program with a fresh pseudo-terminal as its controlling terminal and its standard
// streams, as from an interactive shell, and tells afterwards what became of the terminal.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cases::testing {

struct TerminalRun {
    std::string name;          // the terminal's device, as /dev/pts/N, known before the start
    bool ended = false;        // exited or was killed by a signal within the allowance
    bool stopped = false;      // was stopped (SIGTTOU, SIGTTIN, SIGTSTP) and then killed
    int exit_status = -1;      // -1 if it did not exit normally
    std::string shown;         // everything it wrote to the terminal
    std::size_t pending = 0;   // bytes left in the terminal's input: pushed, since none was typed
    bool settings_kept = false; // echo, line editing and TOSTOP as before
};

// `arguments` after the program; every "{terminal}" in them is replaced by the terminal's name.
// `owner`: the terminal's user, as a shell of that user has its own.
TerminalRun run_in_terminal(const std::filesystem::path& program,
                            std::vector<std::string> arguments, const std::filesystem::path& folder,
                            uid_t owner);

} // namespace cases::testing
