// The drawn inputs: valid, the same for the same seed on every platform, and reaching each kind
// of input that real solutions fail on.
#include "case_files/case_format.hpp"
#include "stress/input_draws.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace cases {
namespace {

using Elements = std::vector<std::uint32_t>;

std::vector<Elements> draw(std::uint64_t seed, std::size_t count) {
    InputDraws draws(seed);
    std::vector<Elements> inputs;
    for (std::size_t index = 0; index < count; ++index) {
        inputs.push_back(draws.next());
    }
    return inputs;
}

TEST(InputDraws, TheSameSeedGivesTheSameInputs) {
    EXPECT_EQ(draw(42, 200), draw(42, 200));
    EXPECT_NE(draw(42, 200), draw(43, 200));
    // Fixed bytes: the engine's sequence is the standard's and the mapping our own, so a change
    // of library or compiler changes nothing.
    EXPECT_EQ(draw(1, 3), (std::vector<Elements>{
                              {293, 35, 1188, 25, 81, 19157, 2403, 4784, 151, 9566, 602},
                              {65544256, 86295949, 61217614, 70104419, 78764592, 1143299,  45586239,
                               70134206, 12702780, 89806583, 2663790,  22988375, 35000527, 24719785,
                               7898152,  20475773, 45467825, 35078935, 81197589, 87588548},
                              Elements(16, 1),
                          }));
}

// Each element, in ascending order, above the sum of those before it: then every subset sum is
// distinct.
bool superincreasing(Elements elements) {
    std::sort(elements.begin(), elements.end());
    std::uint64_t total = 0;
    for (const std::uint32_t element : elements) {
        if (element <= total) {
            return false;
        }
        total += element;
    }
    return true;
}

TEST(InputDraws, ReachesEveryKindOfInput) {
    bool one_element = false;
    bool twenty_elements = false;
    bool mostly_equal = false;
    bool near_the_top = false;
    bool all_sums_distinct = false;
    for (const Elements& input : draw(7, 400)) {
        ASSERT_GE(input.size(), 1U);
        ASSERT_LE(input.size(), max_element_count);
        for (const std::uint32_t element : input) {
            ASSERT_GE(element, 1U);
            ASSERT_LE(element, max_element);
        }
        one_element = one_element || input.size() == 1;
        twenty_elements = twenty_elements || input.size() == 20;
        const std::set<std::uint32_t> distinct(input.begin(), input.end());
        mostly_equal = mostly_equal || (input.size() >= 10 && distinct.size() <= 2);
        near_the_top = near_the_top || *distinct.rbegin() >= max_element - 15;
        all_sums_distinct = all_sums_distinct || (input.size() >= 15 && superincreasing(input));
    }
    EXPECT_TRUE(one_element);
    EXPECT_TRUE(twenty_elements);
    EXPECT_TRUE(mostly_equal);
    EXPECT_TRUE(near_the_top);
    EXPECT_TRUE(all_sums_distinct);
}

} // namespace
} // namespace cases
