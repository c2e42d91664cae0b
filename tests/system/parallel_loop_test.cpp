// The parallel loop: every item taken once, and the first failure the one that is thrown.
#include "system/parallel_loop.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace cases {
namespace {

TEST(ParallelLoop, TakesEveryItemOnceOnAsManyThreadsAsItems) {
    for (const std::size_t threads : {1, 4, 64}) {
        constexpr std::size_t count = 1000;
        std::vector<std::atomic<int>> taken(count);
        std::atomic<std::size_t> workers{0};
        run_in_parallel(count, threads, [&](std::size_t, const auto& take) {
            ++workers;
            while (const auto index = take()) {
                ++taken[*index];
            }
        });
        for (std::size_t index = 0; index < count; ++index) {
            ASSERT_EQ(taken[index], 1) << index << " on " << threads << " threads";
        }
        EXPECT_LE(workers, threads);
    }
    std::atomic<std::size_t> workers{0};
    run_in_parallel(2, 8, [&](std::size_t, const auto&) { ++workers; });
    EXPECT_LE(workers, 2U) << "no more threads than items";
}

// The later failure comes only once the first has stopped the loop, and must not replace it.
TEST(ParallelLoop, ThrowsTheFirstFailure) {
    try {
        run_in_parallel(std::size_t{1} << 40, 2, [&](std::size_t thread, const auto& take) {
            if (thread == 0) {
                take();
                throw std::runtime_error("first");
            }
            while (take()) {
            }
            throw std::runtime_error("second");
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
}

} // namespace
} // namespace cases
