// Whether a process of a test's own making is gone, for tests of what must not outlive a run.
#pragma once

#include <sys/types.h>

namespace cases::testing {

// True once `process` no longer runs (gone, or a zombie that its new parent has not reaped
// yet), waiting up to half a minute for it to die.
bool process_ends_soon(pid_t process);

} // namespace cases::testing
