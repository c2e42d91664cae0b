/*
 * Checks plain_tally, which finds how many subsets share the most frequent sums and which sums
 * those are. Small sets and the extremes of twenty elements have known answers; drawn sets must
 * give the same answer as MergeTally and, up to twelve elements, as reference_tally too. Within a
 * test one draw source and one MergeTally serve all attempts, so an attempt's elements depend on
 * the draws made before it.
 */
#include "checking/plain_tally.hpp"
#include "generator/elements.hpp"
#include "support/reference_tally.hpp"
#include "support/scripted_draws.hpp"
#include "tally/merge_tally.hpp"

#include <gtest/gtest.h>
#include <numeric>

namespace cases {
namespace {

// The empty subset counts, so {5} has the sums 0 and 5, once each. Equal elements stay separate:
// {1, 1, 1, 1} reaches 2 in six ways. Tied sums are expected in ascending order.
TEST(PlainTally, CountsSmallSetsByHand) {
    const struct {
        std::vector<std::uint32_t> elements;
        Answer expected;
    } table[] = {
        {{5}, {1, {0, 5}}},
        {{1, 2, 4}, {1, {0, 1, 2, 3, 4, 5, 6, 7}}},
        {{1, 2, 3}, {2, {3}}},
        {{3, 3}, {2, {3}}},
        {{1, 1, 1, 1}, {6, {2}}},
        {{1, 1, 1, 1, 1}, {10, {2, 3}}},
        {{1, 5, 6, 10}, {2, {6, 11, 16}}},
        {{max_element, max_element}, {2, {max_element}}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(plain_tally(row.elements), row.expected)
            << ::testing::PrintToString(row.elements);
    }
}

TEST(PlainTally, SortsSumsAcrossEveryDigitOfTheRadixSort) {
    // Twenty largest elements reach sums up to 2^31; powers of two reach every sum exactly once.
    Elements largest{};
    largest.fill(max_element);
    EXPECT_EQ(plain_tally(largest), (Answer{184756, {10 * max_element}}));

    const Answer powers = plain_tally(testing::powers_of_two());
    EXPECT_EQ(powers.best_multiplicity, 1U);
    std::vector<Sum> every_sum(std::size_t{1} << 20);
    std::iota(every_sum.begin(), every_sum.end(), Sum{0});
    EXPECT_EQ(powers.best_sums, every_sum);
}

// Elements drawn as the generator draws them and, every other attempt, folded into a small range
// so that sums repeat often and ties between several best sums are common.
std::vector<std::uint32_t> drawn_attempt(DrawSource& draws, std::size_t count, bool folded) {
    // A full set of twenty is drawn whatever the count, which therefore must not exceed twenty.
    const Elements drawn = draw_elements(draws);
    std::vector<std::uint32_t> elements(drawn.begin(), drawn.begin() + count);
    if (folded) {
        for (std::uint32_t& element : elements) {
            // The result lies in 1 to 40 and is never zero: 39 becomes 40, and 40 becomes 1.
            element = element % 40 + 1;
        }
    }
    return elements;
}

TEST(PlainTally, AgreesWithTheGeneratorsTallyAndTheMapOnDrawnAttempts) {
    LcgDraws draws;
    MergeTally merge;
    for (int attempt = 0; attempt < 3000; ++attempt) {
        // Sizes cycle through 1 to 12. As 12 is even, folded attempts have even sizes and unfolded
        // ones odd sizes.
        const auto elements =
            drawn_attempt(draws, 1 + static_cast<std::size_t>(attempt) % 12, attempt % 2 == 1);
        const Answer plain = plain_tally(elements);
        ASSERT_EQ(plain, testing::reference_tally(elements)) << ::testing::PrintToString(elements);
        ASSERT_EQ(plain, merge.count(elements)) << ::testing::PrintToString(elements);
    }
}

TEST(PlainTally, AgreesWithTheGeneratorsTallyOnTwentyElements) {
    LcgDraws draws;
    MergeTally merge;
    Elements one_to_twenty{};
    std::iota(one_to_twenty.begin(), one_to_twenty.end(), 1U);
    Elements duplicates = draw_elements(draws);
    // One value held three times and another held twice give different subsets the same sum.
    duplicates[3] = duplicates[7] = duplicates[11];
    duplicates[19] = duplicates[0];
    for (const Elements& elements : {one_to_twenty, duplicates}) {
        EXPECT_EQ(plain_tally(elements), merge.count(elements))
            << ::testing::PrintToString(elements);
    }
    for (int attempt = 0; attempt < 24; ++attempt) {
        const auto elements = drawn_attempt(draws, 20, attempt % 3 == 2);
        ASSERT_EQ(plain_tally(elements), merge.count(elements))
            << ::testing::PrintToString(elements);
    }
}

} // namespace
} // namespace cases
