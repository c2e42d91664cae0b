/*
 * Turns an IsolationSupport, or the errno of a refused step, into text for the user. The guarantee
 * list is built first, with a lack of isolation overriding the states that depend on it, and the
 * report prints that list line by line. The warning does not use the list: it reads the support
 * directly and joins the gaps it finds into one line.
 */
#include "grading/isolation_report.hpp"

#include "system/system_reason.hpp"

#include <algorithm>
#include <cerrno>

namespace cases {

std::string namespaces_refused(int error) {
    const std::string reason = system_reason(error);
    switch (error) {
    case EPERM:
    case EACCES:
        return "the kernel refuses user namespaces here (" + reason +
               "), as it does inside a chroot or a container: run outside it";
    // ENOSPC here means that a limit on the number of user namespaces is reached, not that a disk
    // is full.
    case ENOSPC:
        return "user namespaces are limited to none here (" + reason +
               ": user.max_user_namespaces is 0): raise it, or run outside the namespace that "
               "sets it";
    case ENOSYS:
    case EINVAL:
        return "this kernel has no user namespaces (" + reason + "): run on one that has";
    default:
        return "the kernel refuses user namespaces here (" + reason + ")";
    }
}

std::string nested_namespaces_refused(int error) {
    const std::string reason = system_reason(error);
    if (error == EROFS || error == EACCES || error == EPERM) {
        // A container's /proc/sys, read-only in every namespace made inside it.
        return "user namespaces inside a run cannot be forbidden here (" + reason +
               ": /proc/sys is read-only, as in a container): run outside it";
    }
    return "forbidding user namespaces inside it: " + reason;
}

std::vector<GuaranteeLine> isolation_guarantees(const IsolationSupport& support) {
    const Guarantee not_isolated{false, "runs cannot be isolated: " + support.missing};
    // The reason for missing isolation replaces the guarantee's own state, even one that holds:
    // with support.available false and support.network holding, "no network" still gets "runs
    // cannot be isolated: ...".
    const auto isolated = [&](const Guarantee& state) {
        return support.available ? state : not_isolated;
    };
    // The CPU guarantee goes in as it stands, because its state does not depend on isolation.
    return {
        {"no terminal", isolated(support.terminal)},
        {"the answers hidden", isolated(support.answers)},
        {"read-only system", isolated(support.system)},
        {"no network", isolated(support.network)},
        {"process limit", isolated(support.process_limit)},
        {"CPU of every process", support.cpu},
        // A memory group counts a run whether or not it is isolated; without one, what bounds
        // each kind of memory outside the resident sets is the run's own namespaces.
        {"memory of every kind", support.memory.holds ? support.memory : isolated(support.memory)},
    };
}

std::string isolation_report(const IsolationSupport& support) {
    std::string text;
    for (const GuaranteeLine& line : isolation_guarantees(support)) {
        text += line.name + (line.state.holds ? ": holds" : ": does not hold here: " +
                                                                line.state.why) +
                "\n";
    }
    return text;
}

std::string isolation_warning(const IsolationSupport& support, bool stopping) {
    std::string line;
    // The first text already says that there is no process limit, so the limit's own reason is
    // given only where isolation is available.
    if (!support.available) {
        line = "runs cannot be isolated (" + support.missing +
               "): a run sees the case files and the whole system, can signal the caller's "
               "processes, may leave processes behind and has no process limit";
    } else if (!support.process_limit.holds) {
        line = "the process limit does not hold: " + support.process_limit.why;
    }
    if (!support.cpu.holds) {
        line += (line.empty() ? "" : "; ") + support.cpu.why;
    }
    if (!support.memory_unbounded.empty()) {
        // The std::string makes the sum legal, as two character pointers cannot be added.
        line += (line.empty() ? "" : "; ") +
                std::string("a run's shared memory and queues are not bounded (") +
                support.memory_unbounded + ")";
    }
    // Stopping is added only to a line that names a gap, so the result stays empty when nothing is
    // lacking, whatever the flag.
    if (!line.empty() && stopping) {
        line += "; grading stopped (--require-isolation)";
    }
    return line;
}

} // namespace cases
