// The watch's reading of /proc and its sum over a run.
#include "grading/process_figures.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace cases {
namespace {

TEST(ProcessFigures, ReadsStatWhateverTheName) {
    const auto figures = parse_stat(
        "2471 (a (b) c) R 1 2470 2470 0 -1 4194560 97 0 0 0 15 7 30 4 20 0 1 0 103926 "
        "2990080 406 18446744073709551615 0 0 0 0 0 0 0 6 0 1 0 0 17 12 0 0 0 0 0\n");
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->pid, 2471);
    EXPECT_EQ(figures->group, 2470);
    EXPECT_EQ(figures->own_ticks, 22U);
    EXPECT_EQ(figures->children_ticks, 34U);
    for (const char* text : {"", "2471 (cut", "2471 (x) R 1 2470 2470 0 -1 4194560 97 0 0 0 15",
                             "2471 (x) R 1 2470 2470 0 -1 4194560 97 0 0 0 15 7 3z 4 20"}) {
        EXPECT_FALSE(parse_stat(text)) << text;
    }
}

TEST(ProcessFigures, ReadsTheResidentPagesOfStatm) {
    EXPECT_EQ(parse_resident_pages("730 406 339 5 0 123 0\n"), 406U);
    EXPECT_FALSE(parse_resident_pages("730"));
    EXPECT_FALSE(parse_resident_pages(""));
}

TEST(ProcessFigures, ReadsTheProportionalSetOfSmapsRollup) {
    const char* const rollup = "55d4c000-7ffd1000 ---p 00000000 00:00 0 [rollup]\n"
                               "Rss:               10240 kB\n"
                               "Pss:                2816 kB\n"
                               "Pss_Anon:           2048 kB\n";
    EXPECT_EQ(parse_proportional_kib(rollup), 2816U);
    for (const char* text : {"", "Rss: 10240 kB\n", "x\nPss: 12 pages\n", "x\nPss: kB\n"}) {
        EXPECT_FALSE(parse_proportional_kib(text)) << text;
    }
}

// A process gone since the listing counts nothing in a proportional look, not the resident set
// it was listed with: the processes that shared its pages hold them, or nobody does.
TEST(ProcessFigures, APartOfAProportionalLook) {
    EXPECT_EQ(proportional_part(std::uint64_t{2816}, 0, 9 << 20), 2816U * 1024);
    EXPECT_EQ(proportional_part(std::nullopt, ESRCH, 9 << 20), 0U);
    EXPECT_EQ(proportional_part(std::nullopt, ENOENT, 9 << 20), 9U << 20); // no smaps_rollup
    EXPECT_EQ(proportional_part(std::nullopt, EACCES, 9 << 20), 9U << 20);
}

// Between two proportional looks, what the resident sum grows counts whole, and what it loses
// no more than it is; a loss lowers the basis, so that a rise after it counts whole again.
TEST(ProcessFigures, ChargesSharedPagesOnceSinceTheLastProportionalLook) {
    const ProportionalLook last{100, 400};
    const struct {
        std::vector<std::uint64_t> residents; // looks in turn, from `first`
        std::optional<ProportionalLook> first;
        std::uint64_t charged; // at the last look
    } table[] = {
        {{400}, std::nullopt, 400}, // none yet: the sum
        {{400}, last, 100},
        {{450}, last, 150},
        {{300}, last, 100},
        {{60}, last, 60},
        {{300, 350}, last, 150}, // three sharers gone, then 50 of the run's own
        {{60, 90}, last, 90},
        {{300, 450}, last, 250},
    };
    for (const auto& row : table) {
        std::optional<ProportionalLook> basis = row.first;
        std::uint64_t charged = 0;
        for (const std::uint64_t resident : row.residents) {
            charged = charged_memory(resident, basis);
        }
        EXPECT_EQ(charged, row.charged) << row.residents.back();
    }
}

// The dear look comes where the charge would pass the limit, where the resident sum has grown
// a step past the last (a sum that creeps up a little at each look is looked at again), and where
// the charge is more than a step below the sum: pages shared then may each have been written
// since, a copy in every process, with no resident set growing.
TEST(ProcessFigures, LooksAtTheProportionalSetsOnceTheSumDriftsAStep) {
    constexpr std::uint64_t mib = 1 << 20;
    const ProportionalLook own{40 * mib, 40 * mib};
    const ProportionalLook shared{384 * mib, 400 * mib};
    const ProportionalLook last{100 * mib, 400 * mib};
    const struct {
        std::uint64_t resident;
        std::uint64_t charge;
        std::optional<ProportionalLook> basis;
        std::uint64_t limit;
        bool due;
    } table[] = {
        {16 * mib, 16 * mib, std::nullopt, 256 * mib, false}, // a step is 16 MiB
        {17 * mib, 17 * mib, std::nullopt, 256 * mib, true},
        {56 * mib, 56 * mib, own, 256 * mib, false},
        {57 * mib, 57 * mib, own, 256 * mib, true},
        {416 * mib, 400 * mib, shared, 256 * mib, true}, // past the limit
        {416 * mib, 400 * mib, shared, 1024 * mib, false}, // a step is 64 MiB
        {400 * mib, 100 * mib, last, 256 * mib, true},
        {400 * mib, 336 * mib, shared, 1024 * mib, false},
        {401 * mib, 336 * mib, shared, 1024 * mib, true},
        {2 * mib, 2 * mib, std::nullopt, 8 * mib, true}, // but at least 1 MiB
    };
    for (const auto& row : table) {
        EXPECT_EQ(proportional_look_due(row.resident, row.charge, row.basis, row.limit), row.due)
            << row.resident / mib << " MiB charged " << row.charge / mib << " MiB";
    }
}

// The init waits and uses next to nothing, but what it reaped (orphans, the command) is the run's.
TEST(ProcessFigures, ARunIsEveryProcessButItsInit) {
    const std::vector<ProcessFigures> processes = {
        {1, 0, 5, 100, 50},  // the init
        {2, 2, 30, 7, 400},  // the command, which reaped a child of 7 ticks
        {9, 9, 11, 0, 1000}, // a process in a session of its own
    };
    const RunFigures run = run_figures(processes, 1);
    EXPECT_EQ(run.ticks, 100U + 30 + 7 + 11);
    EXPECT_EQ(run.resident_pages, 1400U);
    EXPECT_EQ(run.processes, 2U);
    EXPECT_EQ(run_figures({}, 1).ticks, 0U);
}

} // namespace
} // namespace cases
