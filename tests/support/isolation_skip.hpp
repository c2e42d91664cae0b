// The one rule by which a test skips where the kernel refuses what isolated runs need: user
// namespaces refused with EPERM (a chroot, a container's seccomp filter) or ENOSPC
// (user.max_user_namespaces=0), or a process limit that root cannot hold. A test that needs an
// isolated run begins with CASES_SKIP_UNLESS_ISOLATED(), or CASES_SKIP_UNLESS_PROCESS_LIMIT()
// when it needs the process limit too (CASES_SKIP_UNLESS_MEMORY_BOUNDED() the bounds of what it
// holds outside its processes), and so says why it was skipped in the same words everywhere. Tests that run everywhere compare standard error without the grader's one line
// about missing isolation (without_isolation_warning).
#pragma once

#include <gtest/gtest.h>
#include <string>

namespace cases::testing {

// Why runs cannot be isolated here, empty where they can; probed once per test program.
const std::string& why_runs_are_not_isolated();

// Why an isolated run cannot hold the process limit here (root without a pids group), or why runs
// cannot be isolated at all; empty where both hold.
const std::string& why_the_process_limit_does_not_hold();

// Why the CPU time of children that the kernel reaps at once is counted by no control group here,
// empty where it is.
const std::string& why_reaped_children_are_not_counted();

// Why what an isolated run holds outside its processes (shared memory, queues) is not bounded
// here, or why runs cannot be isolated at all; empty where both hold.
const std::string& why_memory_outside_processes_is_not_bounded();

// Whether the environment says runs can be isolated here (CASES_REQUIRE_ISOLATION=1, which CI
// sets where user namespaces work): then a test that needs isolated runs fails instead of
// skipping, so that a view or a probe that breaks for everyone cannot pass as a machine without
// namespaces.
bool isolation_required();

// Standard error without the one line grade-solution and stress-solution write before the first
// run where a guarantee is missing (here, or for the user the test runs them as), so that a test
// of anything else compares the same text on every machine.
std::string without_isolation_warning(const std::string& standard_error);

} // namespace cases::testing

// Fails where isolation is required, else skips; `what` and `why` say what cannot be tested.
#define CASES_SKIP_OR_FAIL_(what, why)                                                             \
    if (!::cases::testing::why_runs_are_not_isolated().empty() &&                                  \
        ::cases::testing::isolation_required())                                                    \
        FAIL() << what << why << " (CASES_REQUIRE_ISOLATION is set)";                              \
    else                                                                                           \
        GTEST_SKIP() << what << why

#define CASES_SKIP_UNLESS_ISOLATED()                                                               \
    if (const std::string& cases_missing_ = ::cases::testing::why_runs_are_not_isolated();         \
        cases_missing_.empty()) {                                                                  \
    } else                                                                                         \
        CASES_SKIP_OR_FAIL_("runs cannot be isolated here: ", cases_missing_)

#define CASES_SKIP_UNLESS_PROCESS_LIMIT()                                                          \
    if (const std::string& cases_missing_ =                                                        \
            ::cases::testing::why_the_process_limit_does_not_hold();                               \
        cases_missing_.empty()) {                                                                  \
    } else                                                                                         \
        CASES_SKIP_OR_FAIL_("the process limit cannot be tested here: ", cases_missing_)

#define CASES_SKIP_UNLESS_MEMORY_BOUNDED()                                                         \
    if (const std::string& cases_missing_ =                                                        \
            ::cases::testing::why_memory_outside_processes_is_not_bounded();                       \
        cases_missing_.empty()) {                                                                  \
    } else                                                                                         \
        CASES_SKIP_OR_FAIL_("memory outside a run's processes is not bounded here: ", cases_missing_)
