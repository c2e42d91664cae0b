#include "checking/own_tally.hpp"
#include "generator/elements.hpp"
#include "support/reference_tally.hpp"
#include "support/scripted_draws.hpp"
#include "tally/merge_tally.hpp"

#include <gtest/gtest.h>
#include <numeric>

namespace cases {
namespace {

TEST(OwnTally, CountsSmallSetsByHand) {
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
        EXPECT_EQ(own_tally(row.elements), row.expected)
            << ::testing::PrintToString(row.elements);
    }
}

TEST(OwnTally, CountsTheExtremesOfTwentyElements) {
    // Twenty largest elements reach the largest sums, and one sum 184756 times; powers of two
    // reach every sum exactly once, so that all 2^20 are listed.
    Elements largest{};
    largest.fill(max_element);
    EXPECT_EQ(own_tally(largest), (Answer{184756, {10 * max_element}}));

    const Answer powers = own_tally(testing::powers_of_two());
    EXPECT_EQ(powers.best_multiplicity, 1U);
    std::vector<Sum> every_sum(std::size_t{1} << 20);
    std::iota(every_sum.begin(), every_sum.end(), Sum{0});
    EXPECT_EQ(powers.best_sums, every_sum);
}

// Elements drawn as the generator draws them and, every other attempt, folded into a small range
// so that sums repeat often and ties between several best sums are common.
std::vector<std::uint32_t> drawn_attempt(DrawSource& draws, std::size_t count, bool folded) {
    const Elements drawn = draw_elements(draws);
    std::vector<std::uint32_t> elements(drawn.begin(), drawn.begin() + count);
    if (folded) {
        for (std::uint32_t& element : elements) {
            element = element % 40 + 1;
        }
    }
    return elements;
}

TEST(OwnTally, AgreesWithTheGeneratorsTallyAndTheMapOnDrawnAttempts) {
    LcgDraws draws;
    MergeTally merge;
    OwnTally tally; // one for all, as a checking thread keeps it
    for (int attempt = 0; attempt < 3000; ++attempt) {
        const auto elements =
            drawn_attempt(draws, 1 + static_cast<std::size_t>(attempt) % 12, attempt % 2 == 1);
        const Answer plain = tally.count(elements);
        ASSERT_EQ(plain, testing::reference_tally(elements)) << ::testing::PrintToString(elements);
        ASSERT_EQ(plain, merge.count(elements)) << ::testing::PrintToString(elements);
    }
}

TEST(OwnTally, AgreesWithTheGeneratorsTallyWhateverTheTableSize) {
    // Few slots crowd the windows, so that searches probe far and sums overflow into the sort;
    // elements up to 2000 keep the windows few even when each holds only a sum or two.
    LcgDraws draws;
    MergeTally merge;
    for (const int table_bits : {1, 3, 6, 10}) {
        OwnTally tally(table_bits);
        for (int attempt = 0; attempt < 40; ++attempt) {
            auto elements = drawn_attempt(draws, 8 + static_cast<std::size_t>(attempt) % 13, false);
            for (std::uint32_t& element : elements) {
                element = element % (attempt % 2 == 0 ? 2000 : 60) + 1;
            }
            ASSERT_EQ(tally.count(elements), merge.count(elements))
                << table_bits << " table bits: " << ::testing::PrintToString(elements);
        }
    }
    // Dense low sums beside one large element: each coarse bin that predicts a window's count
    // holds thousands of them, so that windows hold far more sums than foreseen and overflow;
    // the one repeated element makes sums of two subsets, overflowed ones among them, the best.
    std::vector<std::uint32_t> crowded;
    for (std::uint32_t power = 1; power <= 8192; power *= 2) {
        crowded.push_back(power);
    }
    crowded.insert(crowded.end(), {10'000'000, 8, 20'000'000, 40'050'000, 80'150'000});
    for (const int table_bits : {6, 8}) {
        EXPECT_EQ(OwnTally(table_bits).count(crowded), merge.count(crowded)) << table_bits;
    }
}

TEST(OwnTally, LeavesTheSumsOfAnAllDistinctInputUnlistedWhenAsked) {
    OwnTally tally;
    EXPECT_EQ(tally.count(testing::powers_of_two(), DistinctSums::unlisted), (Answer{1, {}}));
    EXPECT_EQ(tally.count(std::vector<std::uint32_t>{1, 2, 3}, DistinctSums::unlisted),
              (Answer{2, {3}}));
    EXPECT_EQ(tally.count(std::vector<std::uint32_t>{1, 2, 4}), (Answer{1, {0, 1, 2, 3, 4, 5, 6, 7}}));
}

TEST(OwnTally, AgreesWithTheGeneratorsTallyOnTwentyElements) {
    LcgDraws draws;
    MergeTally merge;
    OwnTally tally;
    Elements one_to_twenty{};
    std::iota(one_to_twenty.begin(), one_to_twenty.end(), 1U);
    Elements duplicates = draw_elements(draws);
    duplicates[3] = duplicates[7] = duplicates[11];
    duplicates[19] = duplicates[0];
    for (const Elements& elements : {one_to_twenty, duplicates}) {
        EXPECT_EQ(tally.count(elements), merge.count(elements))
            << ::testing::PrintToString(elements);
    }
    for (int attempt = 0; attempt < 24; ++attempt) {
        const auto elements = drawn_attempt(draws, 20, attempt % 3 == 2);
        ASSERT_EQ(tally.count(elements), merge.count(elements))
            << ::testing::PrintToString(elements);
    }
}

} // namespace
} // namespace cases
