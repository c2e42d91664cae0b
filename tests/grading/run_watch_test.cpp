// The watch's decisions fed looks by hand: when a run is stopped, and the figures it is charged.
#include "grading/run_watch.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// CPU time 1 s, wall clock 3 s and memory 64 MiB; the rows below place their figures at or around
// these.
const RunLimits limits{1s, 3s, 64 << 20, 1 << 20};
constexpr std::uint64_t mib = 1 << 20;

// A look with the sums over the run's processes alone; the group's figures stay unset, as on a
// machine that gives the run no group.
Look processes(microseconds elapsed, microseconds cpu, std::uint64_t memory) {
    Look look;
    look.elapsed = elapsed;
    look.processes_cpu = cpu;
    look.processes_memory = memory;
    return look;
}

// Adds the group's figures to a look. Memory may be left out, and the peak then falls back on the
// processes' sum.
Look with_group(Look look, microseconds cpu, std::optional<std::uint64_t> memory = {}) {
    look.group_cpu = cpu;
    look.group_memory = memory;
    return look;
}

// Each row: the looks in order, then the stop and figures they leave.
TEST(RunWatch, StopsAtTheFirstLookPastALimitAndKeepsTheLargestFigures) {
    // A limit is passed only beyond it: 1 s of CPU goes on, 1 s and 1 us stops. Within one look
    // the wall clock is judged first, then memory, then CPU. The group's memory replaces the
    // processes' sum even when smaller, so 50 MiB against a sum of 70 MiB is no stop.
    const struct {
        const char* name;
        std::vector<Look> looks;
        RunStop stop;
        // The wall clock's stop comes before the look's figures are taken, hence 0 in that row,
        // whereas a memory or CPU stop keeps the figures that caused it.
        microseconds cpu;
        std::uint64_t peak;
    } table[] = {
        {"under every limit", {processes(5ms, 10ms, mib), processes(10ms, 20ms, 2 * mib)},
         RunStop::none, 20ms, 2 * mib},
        {"the peak is the largest look, not the last",
         {processes(5ms, 10ms, 40 * mib), processes(10ms, 20ms, 3 * mib)}, RunStop::none, 20ms,
         40 * mib},
        {"CPU falls when a process ends: the largest stays",
         {processes(5ms, 900ms, mib), processes(10ms, 100ms, mib)}, RunStop::none, 900ms, mib},
        {"CPU at the limit is no stop", {processes(5ms, 1s, mib)}, RunStop::none, 1s, mib},
        {"CPU just past the limit stops", {processes(5ms, 1s + 1us, mib)}, RunStop::cpu_time,
         1s + 1us, mib},
        {"memory just past the limit stops", {processes(5ms, 0ms, (64 * mib) + 1)},
         RunStop::memory, 0ms, (64 * mib) + 1},
        {"memory before CPU in one look", {processes(5ms, 2s, 65 * mib)}, RunStop::memory, 2s,
         65 * mib},
        {"the wall clock before all", {processes(3s + 1us, 2s, 65 * mib)}, RunStop::wall_time,
         0ms, 0},
        {"a look before the run is ready", {Look{2ms, {}, {}, {}, {}}}, RunStop::none, 0ms, 0},
        {"the first stop stays", {processes(5ms, 2s, mib), processes(10ms, 2s, 65 * mib)},
         RunStop::cpu_time, 2s, mib},
        {"the group's CPU counts the children no process holds",
         {with_group(processes(5ms, 40ms, mib), 1100ms)}, RunStop::cpu_time, 1100ms, mib},
        {"the group's memory counts shared pages once",
         {with_group(processes(5ms, 0ms, 70 * mib), 0ms, 50 * mib)}, RunStop::none, 0ms,
         50 * mib},
        {"the group's memory past the limit stops",
         {with_group(processes(5ms, 0ms, 10 * mib), 0ms, 65 * mib)}, RunStop::memory, 0ms,
         65 * mib},
    };
    for (const auto& row : table) {
        WatchState state;
        for (const Look& look : row.looks) {
            // Looks go on being fed after a stop, and must then change nothing: in the row where
            // the first stop stays, the later 65 MiB leaves the peak at 1 MiB.
            watch_step(state, look, limits);
        }
        EXPECT_EQ(state.stop, row.stop) << row.name;
        EXPECT_EQ(state.cpu_time, row.cpu) << row.name;
        EXPECT_EQ(state.peak_memory_bytes, row.peak) << row.name;
    }
}

TEST(RunWatch, TheEndGivesTheRunsFigures) {
    const auto end = [](microseconds reaped, bool everything) {
        RunEnd value;
        value.reaped = reaped;
        // Below the 8 MiB of the look each row starts from, so it leaves the peak alone unless a
        // row sets a larger one.
        value.largest_resident_bytes = 5 * mib;
        value.reaped_everything = everything;
        return value;
    };
    const struct {
        const char* name;
        RunEnd end;
        // With everything reaped, the init's figure replaces the watched one, even downwards: 150
        // ms where the look saw 200 ms. Otherwise the larger of the two counts, so 50 ms reaped
        // leaves 200 ms.
        microseconds cpu;
        std::uint64_t peak;
        RunStop stop;
    } table[] = {
        {"isolated: what the init reaped, exact", end(150ms, true), 150ms, 8 * mib,
         RunStop::none},
        {"without a namespace: orphans the init never reaped still count", end(50ms, false),
         200ms, 8 * mib, RunStop::none},
        {"a group counts what the kernel reaped at once",
         [&] {
             RunEnd value = end(40ms, true);
             // Far past the 1 s limit, yet the row expects no stop: the end corrects the figures
             // but does not judge the CPU time against the limit.
             value.group_cpu = 5230ms;
             return value;
         }(),
         5230ms, 8 * mib, RunStop::none},
        {"a group a tick behind what was reaped",
         [&] {
             RunEnd value = end(150ms, true);
             // The larger of the group's and the reaped time is charged, so a group that lags by 1
             // ms takes nothing away.
             value.group_cpu = 149ms;
             return value;
         }(),
         150ms, 8 * mib, RunStop::none},
        {"one process larger than any look, and the group's peak larger still",
         [&] {
             RunEnd value = end(150ms, true);
             value.largest_resident_bytes = 12 * mib;
             // The peak is the largest of the look's 8 MiB, the largest process's 12 MiB and the
             // group's 20 MiB.
             value.group_peak = 20 * mib;
             return value;
         }(),
         150ms, 20 * mib, RunStop::none},
        {"killed by the kernel at the memory group's limit",
         [&] {
             RunEnd value = end(150ms, true);
             // The kernel's kill alone makes this a memory stop: the peak seen is 8 MiB, well
             // under the limit of 64 MiB.
             value.memory_killed = true;
             return value;
         }(),
         150ms, 8 * mib, RunStop::memory},
    };
    for (const auto& row : table) {
        WatchState state;
        // Each row starts from the same look, under every limit, so that a stop in the result can
        // only come from the end.
        watch_step(state, processes(5ms, 200ms, 8 * mib), limits);
        watch_end(state, row.end);
        EXPECT_EQ(state.cpu_time, row.cpu) << row.name;
        EXPECT_EQ(state.peak_memory_bytes, row.peak) << row.name;
        EXPECT_EQ(state.stop, row.stop) << row.name;
    }
}

} // namespace
} // namespace cases
