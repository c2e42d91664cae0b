// The relation tally against the merge tally and the plain enumeration, and each of its
// hand-overs to the merge tally.
#include "case_files/case_format.hpp"
#include "generator/elements.hpp"
#include "support/reference_tally.hpp"
#include "support/scripted_draws.hpp"
#include "tally/relation_tally.hpp"
#include "tally/merge_tally.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace cases {
namespace {

using Values = std::vector<std::uint32_t>;

Values drawn(int attempt) {
    LcgDraws draws;
    Elements elements{};
    for (int skipped = 0; skipped <= attempt; ++skipped) {
        elements = draw_elements(draws);
    }
    return {elements.begin(), elements.end()};
}

Values powers_of_two() {
    const Elements powers = testing::powers_of_two();
    return {powers.begin(), powers.end()};
}

// All subset sums distinct, and still no relation but ±(a - b) once one element is copied over
// another, a and b (signed digits of 3 have one way to make 0). The total stays below 2^31.
Values powers_of_three() {
    Values values(max_element_count);
    std::uint32_t power = 1;
    for (std::uint32_t& value : values) {
        value = power;
        power *= 3;
    }
    return values;
}

Values with_copies(Values values,
                   std::initializer_list<std::pair<std::size_t, std::size_t>> copies) {
    for (const auto& [to, from] : copies) {
        values[to] = values[from];
    }
    return values;
}

Values one_to(std::uint32_t last) {
    Values values(last);
    std::iota(values.begin(), values.end(), 1U);
    return values;
}

struct RoutedSet {
    const char* name;
    Values elements;
    TallyRoute route;
};

class RelationTallyAgrees : public ::testing::TestWithParam<RoutedSet> {};

TEST_P(RelationTallyAgrees, WithMergeAndMap) {
    const RoutedSet& row = GetParam();
    RelationTally tally;
    tally.count(drawn(1)); // leaves stale data in the reused buffers
    const Answer answer = tally.count(row.elements);
    EXPECT_EQ(tally.last_route(), row.route);
    EXPECT_EQ(answer, MergeTally().count(row.elements));
    // The merge tally's own tests hold it to the map on twenty elements; the map is slow there.
    if (row.elements.size() < 20) {
        EXPECT_EQ(answer, testing::reference_tally(row.elements));
    }
}

const std::uint32_t half_limit = 2147483647; // the largest total of a half in 32-bit signed sums

INSTANTIATE_TEST_SUITE_P(
    Sets, RelationTallyAgrees,
    ::testing::Values(
        RoutedSet{"first_drawn_case", drawn(0), TallyRoute::relations},
        RoutedSet{"third_drawn", drawn(2), TallyRoute::relations},
        RoutedSet{"second_drawn_three_on_a_sum", drawn(1), TallyRoute::relations},
        // One relation each, found through the zero pattern of the other half or across them.
        RoutedSet{"pair_in_first_half", with_copies(powers_of_three(), {{3, 5}}),
                  TallyRoute::relations},
        RoutedSet{"pair_in_second_half", with_copies(powers_of_three(), {{12, 17}}),
                  TallyRoute::relations},
        RoutedSet{"pair_across_halves", with_copies(powers_of_three(), {{4, 13}}),
                  TallyRoute::relations},
        RoutedSet{"three_equal_and_a_pair", with_copies(drawn(0), {{3, 11}, {7, 11}, {19, 0}}),
                  TallyRoute::relations},
        RoutedSet{"powers_of_two", powers_of_two(), TallyRoute::no_relations_listed},
        RoutedSet{"one_to_twenty", one_to(20), TallyRoute::too_many_relations},
        RoutedSet{"all_equal", Values(20, 3), TallyRoute::too_many_relations},
        RoutedSet{"all_largest", Values(20, max_element), TallyRoute::too_many_relations},
        RoutedSet{"single_element", {7}, TallyRoute::no_relations_listed},
        RoutedSet{"two_equal", {7, 7}, TallyRoute::relations},
        RoutedSet{"one_to_three", one_to(3), TallyRoute::relations},
        RoutedSet{"three_equal", {5, 5, 5}, TallyRoute::relations},
        RoutedSet{"halves_at_the_signed_limit", {half_limit, half_limit}, TallyRoute::relations},
        RoutedSet{"half_past_the_signed_limit",
                  {half_limit + 1, half_limit + 1},
                  TallyRoute::total_out_of_range},
        RoutedSet{"second_half_past_the_limit",
                  {1, 2, half_limit, 3, 2},
                  TallyRoute::total_out_of_range}),
    [](const ::testing::TestParamInfo<RoutedSet>& info) { return std::string(info.param.name); });

TEST(RelationTally, AcceptedOnlySkipsTheListOfARejectedAttempt) {
    RelationTally tally;
    EXPECT_EQ(tally.count(testing::powers_of_two(), Listing::accepted_only), (Answer{1, {}}));
    EXPECT_EQ(tally.last_route(), TallyRoute::no_relations_unlisted);
    const Values accepted = drawn(0);
    EXPECT_EQ(tally.count(accepted, Listing::accepted_only), MergeTally().count(accepted));
}

// Each bound, set low, hands a set over to the merge tally, whose answer comes back whole.
struct LimitedSet {
    const char* name;
    RelationLimits limits;
    Values elements;
    TallyRoute route;
};

class RelationTallyLimits : public ::testing::TestWithParam<LimitedSet> {};

TEST_P(RelationTallyLimits, HandOverToTheMergeTally) {
    const LimitedSet& row = GetParam();
    RelationTally tally(row.limits);
    const Answer answer = tally.count(row.elements, Listing::accepted_only);
    EXPECT_EQ(tally.last_route(), row.route);
    EXPECT_EQ(answer, MergeTally().count(row.elements));
}

const Values three_equal_and_a_pair = with_copies(drawn(0), {{3, 11}, {7, 11}, {19, 0}});

INSTANTIATE_TEST_SUITE_P(
    Bounds, RelationTallyLimits,
    ::testing::Values(
        // 20 signed relations among three equal elements and an equal pair: at the bound, over it.
        LimitedSet{"relations_at_the_bound",
                   {20, 1U << 16, 1U << 18},
                   three_equal_and_a_pair,
                   TallyRoute::relations},
        LimitedSet{"relations_over_the_bound",
                   {19, 1U << 16, 1U << 18},
                   three_equal_and_a_pair,
                   TallyRoute::too_many_relations},
        LimitedSet{"one_search_step", {64, 1, 1U << 18}, drawn(0), TallyRoute::search_too_large},
        // The pair's one relation leaves 18 free elements: 2^18 sums listed.
        LimitedSet{"listing_at_the_bound",
                   {64, 1U << 16, 1U << 18},
                   with_copies(powers_of_two(), {{19, 18}}),
                   TallyRoute::relations},
        LimitedSet{"listing_over_the_bound",
                   {64, 1U << 16, (1U << 18) - 1},
                   with_copies(powers_of_two(), {{19, 18}}),
                   TallyRoute::listing_too_large}),
    [](const ::testing::TestParamInfo<LimitedSet>& info) { return std::string(info.param.name); });

// The generator's own attempts, accepted and rejected, in the order it meets them.
TEST(RelationTally, AgreesWithMergeOnDrawnAttempts) {
    LcgDraws draws;
    RelationTally relations;
    MergeTally merge;
    int accepted = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const Elements elements = draw_elements(draws);
        const Answer expected = merge.count(elements);
        const Answer answer = relations.count(elements, Listing::accepted_only);
        if (is_accepted(expected)) {
            ++accepted;
            ASSERT_EQ(answer, expected) << "attempt " << attempt;
            ASSERT_EQ(relations.last_route(), TallyRoute::relations) << "attempt " << attempt;
        } else {
            ASSERT_EQ(answer, (Answer{1, {}})) << "attempt " << attempt;
        }
    }
    EXPECT_GT(accepted, 100);
}

// Elements small for their count make many relations (up to some fifty), and several largest
// consistent sets among them; short sets have halves of unequal length, or an empty first half.
TEST(RelationTally, AgreesWithMergeOnRandomSets) {
    std::mt19937 random(12);
    RelationTally relations;
    MergeTally merge;
    int through_relations = 0;
    std::uint32_t highest_multiplicity = 0;
    for (int trial = 0; trial < 800; ++trial) {
        const std::size_t count = 1 + static_cast<std::size_t>(trial) % max_element_count;
        // About as many relations expected as `wanted`: the 3^n signed sums spread over some ten
        // times the largest element.
        const double wanted = trial / 20 % 4 == 0 ? 1 : trial / 20 % 4 == 1 ? 4 : 16;
        const double largest = std::min(std::pow(3.0, static_cast<double>(count)) / (10 * wanted),
                                        double{max_element});
        std::uniform_int_distribution<std::uint32_t> element(
            1, std::max(2U, static_cast<std::uint32_t>(largest)));
        Values elements(count);
        for (std::uint32_t& value : elements) {
            value = element(random);
        }
        const Answer answer = relations.count(elements);
        ASSERT_EQ(answer, merge.count(elements)) << ::testing::PrintToString(elements);
        if (relations.last_route() == TallyRoute::relations) {
            ++through_relations;
            highest_multiplicity = std::max(highest_multiplicity, answer.best_multiplicity);
        }
    }
    EXPECT_GT(through_relations, 400);
    EXPECT_GE(highest_multiplicity, 6U);
}

TEST(RelationTally, ShortSetsAgreeWithTheMap) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> element(1, 60);
    RelationTally relations;
    for (std::size_t count = 1; count <= 16; ++count) {
        Values elements(count);
        for (std::uint32_t& value : elements) {
            value = element(random);
        }
        ASSERT_EQ(relations.count(elements), testing::reference_tally(elements))
            << ::testing::PrintToString(elements);
    }
}

} // namespace
} // namespace cases
