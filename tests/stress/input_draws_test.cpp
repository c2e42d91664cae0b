// The drawn inputs: valid, the same for the same seed on every platform, and reaching each kind
// of input that real solutions fail on.
#include "case_files/case_format.hpp"
#include "stress/input_draws.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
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

// Each kind in at least one input of fifty, so that a few hundred tries meet all of them.
TEST(InputDraws, ReachesEveryKindOfInput) {
    std::map<std::string, int> kinds;
    const std::size_t count = 1000;
    for (const Elements& input : draw(7, count)) {
        ASSERT_GE(input.size(), 1U);
        ASSERT_LE(input.size(), max_element_count);
        for (const std::uint32_t element : input) {
            ASSERT_GE(element, 1U);
            ASSERT_LE(element, max_element);
        }
        const std::set<std::uint32_t> distinct(input.begin(), input.end());
        kinds["one element"] += input.size() == 1;
        kinds["twenty elements"] += input.size() == 20;
        kinds["ten or more of at most two values"] += input.size() >= 10 && distinct.size() <= 2;
        kinds["an element near the top"] += *distinct.rbegin() >= max_element - 15;
        kinds["fifteen or more with all sums distinct"] +=
            input.size() >= 15 && superincreasing(input);
    }
    for (const auto& [kind, inputs] : kinds) {
        EXPECT_GE(inputs, static_cast<int>(count / 50)) << kind;
    }
}

} // namespace
} // namespace cases
