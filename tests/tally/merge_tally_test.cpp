/*
 * Checks the merge tally, which finds the subset sums made by the most subsets, in three ways.
 * Small sets are compared with answers worked out by hand, twenty-element sets with a reference
 * tally, and two regular sets with values known from arithmetic. Answers are mostly compared
 * whole, so both the multiplicity and the list of sums must match. Several tests call count more
 * than once on one object, so an answer must not depend on the set before it.
 */
#include "case_files/case_format.hpp"
#include "support/reference_tally.hpp"
#include "support/scripted_draws.hpp"
#include "tally/merge_tally.hpp"

#include <gtest/gtest.h>
#include <numeric>

namespace cases {
namespace {

struct SmallSet {
    std::vector<std::uint32_t> elements;
    // The highest multiplicity, then the sums that reach it; the empty subset counts, with sum 0.
    // For {1, 2, 3} only 3 is made twice, as 3 and as 1 + 2, hence {2, {3}}.
    Answer expected;
};

TEST(MergeTally, CountsSmallSetsByHand) {
    const SmallSet table[] = {
        {{5}, {1, {0, 5}}},                         // one element: nothing repeats
        {{1, 2, 4}, {1, {0, 1, 2, 3, 4, 5, 6, 7}}}, // all distinct: every sum is listed
        {{1, 2, 3}, {2, {3}}},                      // the repeated sum sits at the middle
        {{3, 3}, {2, {3}}},                         // equal elements
        {{2, 2, 4}, {2, {2, 4, 6}}},
        {{1, 1, 1, 1}, {6, {2}}},          // the middle run spans both halves
        {{1, 1, 1, 1, 1}, {10, {2, 3}}},   // two middle sums, mirrored
        {{1, 5, 6, 10}, {2, {6, 11, 16}}}, // T / 2 = 11 among others
    };
    MergeTally merge;
    for (const SmallSet& row : table) {
        EXPECT_EQ(merge.count(row.elements), row.expected)
            << ::testing::PrintToString(row.elements);
    }
}

// Twenty-element sets, each cross-checked against the plain enumeration.
struct NamedSet {
    const char* name;
    Elements elements;
};

// A subset of k elements sums to k * value, so that sum has multiplicity 20 choose k, which peaks
// at k = 10.
Elements all_equal(std::uint32_t value) {
    Elements elements{};
    elements.fill(value);
    return elements;
}

// attempt counts from zero, and the draws start afresh on each call: drawn(2) draws three times
// and keeps the third set.
Elements drawn(int attempt) {
    LcgDraws draws;
    Elements elements{};
    for (int skipped = 0; skipped <= attempt; ++skipped) {
        elements = draw_elements(draws);
    }
    return elements;
}

// Leaves three equal elements, at 3, 7 and 11, and an equal pair, at 0 and 19.
Elements with_duplicates() {
    Elements elements = drawn(0);
    elements[3] = elements[11];
    elements[7] = elements[11];
    elements[19] = elements[0];
    return elements;
}

Elements small_range() {
    Elements elements{};
    std::iota(elements.begin(), elements.end(), 1U);
    return elements;
}

class AgreesWithReference : public ::testing::TestWithParam<NamedSet> {};

TEST_P(AgreesWithReference, OnTwentyElements) {
    const Elements& elements = GetParam().elements;
    MergeTally merge;
    merge.count(testing::powers_of_two()); // leaves stale data in the reused buffers
    EXPECT_EQ(merge.count(elements), testing::reference_tally(elements));
}

INSTANTIATE_TEST_SUITE_P(Sets, AgreesWithReference,
                         ::testing::Values(NamedSet{"first_drawn_case", drawn(0)},
                                           NamedSet{"third_drawn", drawn(2)},
                                           NamedSet{"duplicates", with_duplicates()},
                                           NamedSet{"powers_of_two", testing::powers_of_two()},
                                           NamedSet{"one_to_twenty", small_range()},
                                           NamedSet{"all_largest", all_equal(max_element)}),
                         [](const ::testing::TestParamInfo<NamedSet>& info) {
                             // GoogleTest requires these names to be unique and made of letters,
                             // digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(MergeTally, PowersOfTwoListEverySumOnce) {
    MergeTally merge;
    const Answer tally = merge.count(testing::powers_of_two());
    EXPECT_EQ(tally.best_multiplicity, 1U);
    // Twenty elements have 2^20 subsets, so no set of that size can list more sums.
    ASSERT_EQ(tally.best_sums.size(), std::size_t{1} << 20);
    EXPECT_EQ(tally.best_sums.front(), 0U);
    EXPECT_EQ(tally.best_sums.back(), (1U << 20) - 1);
    EXPECT_FALSE(is_accepted(tally));
}

TEST(MergeTally, AllEqualElementsPeakAtTheMiddleBinomial) {
    MergeTally merge;
    const Answer tally = merge.count(all_equal(3));
    EXPECT_EQ(tally, (Answer{184756, {30}})); // 20 choose 10 subsets of ten elements
    EXPECT_TRUE(is_accepted(tally));
}

} // namespace
} // namespace cases
