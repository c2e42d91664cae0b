// The plan of a run: the kernel limits it is given, whether the caller's own allow them, and the
// plan's way to the run's init as text.
#include "grading/run_plan.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace cases {
namespace {

using namespace std::chrono_literals;

// The CPU time is rounded up to whole seconds and given one more, so 300 ms becomes 1 and then a
// soft limit of 2, with the hard limit a second above it at 3. The address space gets four times
// the memory limit plus 1 GiB, here 4 * 64 + 1024 = 1280 MiB.
TEST(KernelLimits, BackstopsPastTheWatchedLimits) {
    const KernelLimits limits = kernel_limits({300ms, 3s, 64 << 20, 1 << 20, 8});
    EXPECT_EQ(limits.cpu_seconds.soft, 2U);
    EXPECT_EQ(limits.cpu_seconds.hard, 3U);
    EXPECT_EQ(limits.address_space_bytes.hard, (4U * 64 + 1024) << 20);
    EXPECT_EQ(limits.file_size_bytes.hard, (1U << 20) + 1);
    EXPECT_EQ(limits.processes.hard, 9U) << "the run's init counts as its user's";
    EXPECT_EQ(limits.descriptors.hard, 64U);
    EXPECT_EQ(limits.stack_bytes.hard, 64U << 20) << "the stack may take the memory limit";
    // A CPU limit that is already whole seconds still gets its extra second: 2 s gives 3, not 2.
    EXPECT_EQ(kernel_limits({2s, 6s, 1, 1, 1}).cpu_seconds.soft, 3U);
}

// The default limits against the caller's hard limits: one row per limit at, just below and far
// above what a run needs.
TEST(KernelLimits, TheCallersHardLimitsMustHoldThem) {
    // These come to 4 s of CPU, 2048 MiB of address space, 64 MiB and one byte of file size, 65
    // processes, 64 descriptors and 256 MiB of stack, which the rows and their messages repeat as
    // numbers.
    const KernelLimits needed = kernel_limits({2s, 6s, 256 << 20, 64 << 20, 64});
    // Widened before the shift, since 2048 << 20 is 2^31, one more than a 32-bit int holds.
    constexpr std::uint64_t address_space = std::uint64_t{2048} << 20;
    const struct {
        const char* name;
        // In the order CPU time, address space, file size, processes, descriptors, stack; a row
        // may leave out the last ones, which then count as unlimited.
        OwnLimits own;
        // When false the process limit is not compared, so a limit of 1 passes there, while the
        // descriptors are still checked.
        bool with_processes;
        // Empty when the caller's limits suffice; a limit equal to the need does.
        std::optional<std::string> message;
    } table[] = {
        {"unlimited", {}, true, std::nullopt},
        {"all exactly as needed", {4, address_space, (64 << 20) + 1, 65, 64, 256 << 20}, true,
         std::nullopt},
        {"CPU time one below", {3, unlimited, unlimited, unlimited}, true,
         "the hard CPU time limit (ulimit -t) is 3 s, below the 4 s a run needs; raise it"},
        {"address space one below", {unlimited, address_space - 1, unlimited, unlimited},
         true,
         "the hard address space limit (ulimit -v) is 2147483647 bytes, below the 2147483648 "
         "bytes a run needs; raise it"},
        {"file size one below", {unlimited, unlimited, 64 << 20, unlimited}, true,
         "the hard file size limit (ulimit -f) is 67108864 bytes, below the 67108865 bytes a run "
         "needs; raise it"},
        {"processes one below", {unlimited, unlimited, unlimited, 64}, true,
         "the hard process limit (ulimit -u) is 64 processes, below the 65 processes a run "
         "needs; raise it"},
        {"stack one below", {unlimited, unlimited, unlimited, unlimited, unlimited, (256 << 20) - 1},
         true,
         "the hard stack limit (ulimit -s) is 268435455 bytes, below the 268435456 bytes a run "
         "needs; raise it"},
        {"processes without a namespace", {unlimited, unlimited, unlimited, 1}, false,
         std::nullopt},
        {"descriptors one below", {unlimited, unlimited, unlimited, unlimited, 63}, false,
         "the hard open files limit (ulimit -n) is 63 descriptors, below the 64 descriptors a run "
         "needs; raise it"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(limits_beyond_own(needed, row.own, row.with_processes), row.message) << row.name;
    }
}

TEST(RunPlan, TravelsAsTextWithAnyName) {
    RunPlan plan;
    plan.isolated = true;
    // The paths hold a space, a line end, a backslash and two bytes outside ASCII, which would
    // split a field or a line, or read as an escape, if written as they are.
    plan.view.prepared = {
        {ViewStep::Kind::cover, "/with space/and\nline end", {}, -1, -1, -1, 4096, 64, 0755},
        {ViewStep::Kind::link, "/back\\slash/\xC3\xA9", "usr/bin"}};
    plan.view.per_run = {{ViewStep::Kind::overlay, "/home/setter", {}, 3, 4, 5}};
    plan.working_folder = "/tmp/grade-solution-x/work";
    plan.limits = kernel_limits({1s, 3s, 5 << 20, 7, 9});
    // The empty last argument must come back as an argument of its own, not vanish.
    plan.command = {"/bin/sh", "-c", "echo 'a b'\t\"c\"", ""};
    plan.environment = {"HOME=/with space", "NAME=line\nend"};
    plan.shared_memory_bytes = 5 << 20;
    plan.last = true;
    const auto decoded = decode_plan(encode_plan(plan));
    // Asserted, because the lines below dereference the result.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->isolated, plan.isolated);
    EXPECT_EQ(decoded->view, plan.view);
    EXPECT_EQ(decoded->working_folder, plan.working_folder);
    // The limits are checked one by one, now the soft and now the hard value, against figures
    // worked out from line-by-line inputs: 1 s gives 3, 7 bytes give 8, 9 processes give 10.
    EXPECT_EQ(decoded->limits.cpu_seconds.hard, 3U);
    EXPECT_EQ(decoded->limits.address_space_bytes.soft, plan.limits.address_space_bytes.soft);
    EXPECT_EQ(decoded->limits.file_size_bytes.soft, 8U);
    EXPECT_EQ(decoded->limits.processes.hard, 10U);
    EXPECT_EQ(decoded->limits.descriptors.soft, 64U);
    EXPECT_EQ(decoded->limits.stack_bytes.hard, 5U << 20);
    EXPECT_EQ(decoded->command, plan.command);
    EXPECT_EQ(decoded->environment, plan.environment);
    EXPECT_EQ(decoded->shared_memory_bytes, plan.shared_memory_bytes);
    EXPECT_EQ(decoded->last, plan.last);
    const std::string text = encode_plan(plan);
    // One line for isolated, three view steps, the working folder, six limits, four arguments, two
    // variables, the shared memory and last make 19. The line ends inside the cover's path and the
    // NAME variable would make it 21 if they were not escaped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 19) << "one line per field:\n" << text;
}

// A judge's environment: the run's own PATH, HOME and TMPDIR and the C locale, then what the
// caller passes, which replaces a variable of the same name (only that one: PATHS is not PATH).
TEST(RunPlan, TheEnvironmentIsAJudgesWithWhatIsPassed) {
    const std::vector<std::string> own = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/work",
                                          "TMPDIR=/tmp", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    EXPECT_EQ(judge_environment("/work", {}), own);
    std::vector<std::string> passed = own;
    // PATH stands first in the run's own list. A replaced variable does not keep its place: it
    // shows up among the passed ones at the end, in the order they were given, and the comparison
    // is sensitive to that order.
    passed.erase(passed.begin());
    passed.insert(passed.end(), {"PATHS=x", "PATH=/opt/bin", "EMPTY="});
    EXPECT_EQ(judge_environment("/work", {"PATHS=x", "PATH=/opt/bin", "EMPTY="}), passed);
}

TEST(RunPlan, TextOfAnotherShapeIsRefused) {
    const std::string valid = encode_plan({false, {}, "/work", {}, {"/bin/true"}, 0, {}});
    // The unspoilt text has to decode, or each refusal below could come from the base and not from
    // the line added to it.
    ASSERT_TRUE(decode_plan(valid));
    for (const std::string& text : {
             // Each added line breaks one rule: an unknown field name, a limit with a number too
             // few, an escape cut short, a flag other than 0 or 1, a view step with a missing
             // field or an unknown kind. The two spaces after /usr enclose an empty field, which
             // counts as a field.
             valid + "bogus 1\n",
             valid + "cpu 1\n",
             valid + "word \\x4\n",
             valid + "isolated 2\n",
             valid + "last 2\n",
             valid + "prepared-view bind /usr  0 -1 -1 0 0\n", // a field short
             valid + "run-view mount /usr  0 -1 -1 0 0 0\n",
             valid + "view bind /usr  0 -1 -1 0 0 0\n",
             std::string("word /bin/true\n"), // no working folder
         }) {
        EXPECT_FALSE(decode_plan(text)) << text;
    }
}

TEST(RunPlan, TheCallerIsRootInTheRunsNamespace) {
    // The kernel reads an id map line as the first id inside, the first id outside and how many
    // follow on, so one id is mapped and the caller's own becomes 0 inside.
    EXPECT_EQ(id_map_line(0), "0 0 1");
    EXPECT_EQ(id_map_line(1000), "0 1000 1");
}

} // namespace
} // namespace cases
