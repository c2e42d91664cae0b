// Whether a process of a test's own making is gone, for tests of what must not outlive a run.
#pragma once

#include <string>
#include <sys/types.h>

namespace cases::testing {

// True once `process` no longer runs (gone, or a zombie that its new parent has not reaped
// yet), waiting up to half a minute for it to die.
bool process_ends_soon(pid_t process);

// True when `process` runs now (no zombie): one look, for a process that must have survived.
bool process_alive(pid_t process);

// True when a live process (no zombie) runs `program` with `marker` among its arguments: how a
// test finds the processes of a run whose process ids it cannot know.
bool process_running(const std::string& program, const std::string& marker);

// True once no such process is left, waiting up to half a minute.
bool processes_end_soon(const std::string& program, const std::string& marker);

} // namespace cases::testing
