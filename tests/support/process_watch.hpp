// Whether a process of a test's own making is gone, for tests of what must not outlive a run.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace cases::testing {

// True once `process` no longer runs (gone, or a zombie that its new parent has not reaped
// yet), waiting up to half a minute for it to die.
bool process_ends_soon(pid_t process);

// True when no process has the id `process` now, not even a zombie: one look, for a process its
// parent must have reaped (a machine's first process may never reap those left to it).
bool process_reaped(pid_t process);

// True when `process` runs now (no zombie): one look, for a process that must have survived.
bool process_alive(pid_t process);

// True when a live process (no zombie) runs `program` with `marker` among its arguments: how a
// test finds the processes of a run whose process ids it cannot know.
bool process_running(const std::string& program, const std::string& marker);

// True once no such process is left, waiting up to half a minute.
bool processes_end_soon(const std::string& program, const std::string& marker);

// The live processes (no zombies) that descend from `process` now: its children, theirs, and so
// on. How a test finds the processes a grader or a runner started, the runs' inits among them.
std::vector<pid_t> descendants(pid_t process);

// The name the kernel gives `process` (its comm, at most 15 bytes); empty once it is gone.
std::string process_name(pid_t process);

// The descendants of `process` once one of them is named `name`, waiting up to half a minute;
// none if none is. How a test of a grader waits for the init made ahead of the next run, named
// "run-idle", which the spawner forks once the current run has begun.
std::vector<pid_t> descendants_once_named(pid_t process, const std::string& name);

} // namespace cases::testing
