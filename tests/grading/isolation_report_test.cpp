// The words in which grade-solution says what isolation its runs get here: the cause and the
// remedy where namespaces are refused, the one warning line, and --check-isolation's lines.
#include "grading/isolation_report.hpp"

#include <cerrno>
#include <gtest/gtest.h>

namespace cases {
namespace {

IsolationSupport everything_holds() {
    IsolationSupport support;
    support.available = true;
    for (Guarantee* guarantee : {&support.terminal, &support.answers, &support.system,
                                 &support.network, &support.process_limit, &support.cpu,
                                 &support.memory}) {
        *guarantee = {true, ""};
    }
    return support;
}

TEST(IsolationReport, NamesTheCauseAndTheRemedyOfARefusal) {
    const struct {
        int error;
        std::string text;
    } table[] = {
        {EPERM, "the kernel refuses user namespaces here (Operation not permitted), as it does "
                "inside a chroot or a container: run outside it"},
        {ENOSPC, "user namespaces are limited to none here (No space left on device: "
                 "user.max_user_namespaces is 0): raise it, or run outside the namespace that sets "
                 "it"},
        {ENOSYS, "this kernel has no user namespaces (Function not implemented): run on one that "
                 "has"},
        {ENOMEM, "the kernel refuses user namespaces here (Cannot allocate memory)"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(namespaces_refused(row.error), row.text) << row.error;
    }
    // The run's namespace made, but no limit on those inside it: a podman container's /proc/sys.
    EXPECT_EQ(nested_namespaces_refused(EROFS),
              "user namespaces inside a run cannot be forbidden here (Read-only file system: "
              "/proc/sys is read-only, as in a container): run outside it");
    EXPECT_EQ(nested_namespaces_refused(ENOMEM),
              "forbidding user namespaces inside it: Cannot allocate memory");
}

// The one line before the first run names isolation or the process limit, and the CPU time,
// and with --require-isolation that grading stopped; nothing where both hold.
TEST(IsolationReport, WarnsOfWhatGradingReliesOn) {
    IsolationSupport refused;
    refused.missing = "CAUSE: REMEDY";
    refused.cpu = {true, ""};
    IsolationSupport unlimited = everything_holds();
    unlimited.process_limit = {false, "WHY"};
    IsolationSupport uncounted = everything_holds();
    uncounted.memory = {false, "WHY"};
    IsolationSupport unseen = unlimited;
    unseen.cpu = {false, "REAPED"};
    IsolationSupport unbounded = unseen;
    unbounded.process_limit = {true, ""};
    unbounded.memory_unbounded = "CANNOT SET";
    IsolationSupport refused_unseen = refused;
    refused_unseen.cpu = {false, "REAPED"};
    const std::string not_isolated =
        "runs cannot be isolated (CAUSE: REMEDY): a run sees the case files and the whole system, "
        "can signal the caller's processes, may leave processes behind and has no process limit";
    const struct {
        const char* name;
        IsolationSupport support;
        bool stopping;
        std::string line;
    } table[] = {
        {"not isolated", refused, false, not_isolated},
        {"not isolated, required", refused, true,
         not_isolated + "; grading stopped (--require-isolation)"},
        {"no process limit", unlimited, false, "the process limit does not hold: WHY"},
        {"no process limit, required", unlimited, true,
         "the process limit does not hold: WHY; grading stopped (--require-isolation)"},
        {"no process limit nor CPU", unseen, false,
         "the process limit does not hold: WHY; REAPED"},
        {"not isolated nor CPU", refused_unseen, false,
         not_isolated + "; REAPED"},
        {"CPU uncounted, memory unbounded", unbounded, false,
         "REAPED; a run's shared memory and queues are not bounded (CANNOT SET)"},
        {"all held", everything_holds(), true, ""},
        {"memory alone missing", uncounted, false, ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(isolation_warning(row.support, row.stopping), row.line) << row.name;
    }
}

// One line per guarantee, in one order; where runs cannot be isolated, every guarantee that rests
// on isolation says so, and CPU its own.
TEST(IsolationReport, SaysOfEachGuaranteeWhetherItHolds) {
    const std::string all_held = "no terminal: holds\n"
                                 "the answers hidden: holds\n"
                                 "read-only system: holds\n"
                                 "no network: holds\n"
                                 "process limit: holds\n"
                                 "CPU of every process: holds\n"
                                 "memory of every kind: holds\n";
    EXPECT_EQ(isolation_report(everything_holds()), all_held);

    // Without isolation no kind of memory outside the resident sets is bounded: the memory line
    // names isolation, unless a memory group counts the run all the same.
    IsolationSupport refused = everything_holds();
    refused.available = false;
    refused.missing = "CAUSE";
    refused.memory = {false, "BOUNDED KIND BY KIND"};
    const std::string not_isolated = ": does not hold here: runs cannot be isolated: CAUSE\n";
    const std::string refused_lines = "no terminal" + not_isolated + "the answers hidden" +
                                      not_isolated + "read-only system" + not_isolated +
                                      "no network" + not_isolated + "process limit" +
                                      not_isolated + "CPU of every process: holds\n";
    EXPECT_EQ(isolation_report(refused), refused_lines + "memory of every kind" + not_isolated);
    IsolationSupport refused_counted = refused;
    refused_counted.memory = {true, ""};
    EXPECT_EQ(isolation_report(refused_counted),
              refused_lines + "memory of every kind: holds\n");

    IsolationSupport blind = everything_holds();
    blind.terminal = {false, "BY NAME"};
    EXPECT_EQ(isolation_report(blind).substr(0, 37), "no terminal: does not hold here: BY N");
}

} // namespace
} // namespace cases
