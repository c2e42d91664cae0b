/*
 * Pins the start and the range of the LcgDraws sequence, and checks that HostRandDraws gives no
 * negative draw.
 */
#include "generator/draw_source.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

TEST(LcgDraws, StartsWithTheRuntimeDefaultSequence) {
    LcgDraws draws;
    for (const std::int32_t expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}) {
        EXPECT_EQ(draws.next(), expected);
    }
}

TEST(LcgDraws, StaysWithinFifteenBitsOverALongRun) {
    LcgDraws draws;
    std::int32_t largest = 0;
    for (int draw = 0; draw < 1'000'000; ++draw) {
        const std::int32_t value = draws.next();
        ASSERT_GE(value, 0);
        largest = std::max(largest, value);
    }
    // Equality, not just a bound: the long run has to reach the top of the range, so a narrower
    // one fails too.
    EXPECT_EQ(largest, 32767);
}

TEST(HostRandDraws, NeverNegative) {
    HostRandDraws draws;
    for (int draw = 0; draw < 1000; ++draw) {
        ASSERT_GE(draws.next(), 0);
    }
}

} // namespace
} // namespace cases
