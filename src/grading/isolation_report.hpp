// What isolation a run gets on this machine, in words: the one warning line before the first run
// when a guarantee that grading relies on is missing, and grade-solution --check-isolation's line
// per guarantee. Made from the plain IsolationSupport alone, so that each text is tested without
// a machine that lacks it.
#pragma once

#include "grading/process_runner.hpp"

#include <string>
#include <vector>

namespace cases {

// Why the kernel refused the namespaces of a run with `error`, and what would let it: the cause
// of "runs cannot be isolated".
std::string namespaces_refused(int error);

// The same where the run's user namespace was made but no user namespace inside it could be
// forbidden (writing its user.max_user_namespaces failed with `error`).
std::string nested_namespaces_refused(int error);

struct GuaranteeLine {
    std::string name; // "no terminal"
    Guarantee state;
};

// Every guarantee of a run, in the order --check-isolation shows them: where runs cannot be
// isolated, those that rest on isolation do not hold, for that reason.
std::vector<GuaranteeLine> isolation_guarantees(const IsolationSupport& support);

// One line per guarantee: "NAME: holds", or "NAME: does not hold here: WHY".
std::string isolation_report(const IsolationSupport& support);

// What the runs lack of the isolation that grading relies on (isolation itself, the process
// limit, the CPU time of every process, bounds on what a run holds outside its processes), as the
// one line that says so before the first run, or "" when they lack nothing.
// `stopping`: grading stops for it (--require-isolation), which the line then says.
std::string isolation_warning(const IsolationSupport& support, bool stopping = false);

} // namespace cases
