#include "generator/elements.hpp"
#include "support/scripted_draws.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

struct DrawTriple {
    std::int32_t first, second, third;
    std::uint32_t element;
};

TEST(ElementFromDraws, FollowsTheWrappingFormula) {
    const DrawTriple table[] = {
        {0, 0, 7, 7},
        {0, 1, 0, 1000},
        {0, 0, 0, 1},                                   // 0 becomes 1
        {100, 0, 0, 1},                                 // a multiple of 10^8 becomes 1
        {4294, 967, 296, 1},                            // wraps to exactly 0
        {4194, 967, 296, 1},                            // wraps to -10^8
        {2148, 0, 0, 46967296},                         // wraps negative: -2146967296
        {99, 999, 999, 99999999},                       // the largest element
        {32767, 32767, 32767, 59938601},                // the portable sequence's largest draws
        {2147483647, 2147483647, 2147483647, 46482647}, // the largest draws of any rand()
    };
    for (const DrawTriple& row : table) {
        EXPECT_EQ(element_from_draws(row.first, row.second, row.third), row.element)
            << row.first << ", " << row.second << ", " << row.third;
    }
}

TEST(DrawElements, TakesThreeDrawsPerElementInOrder) {
    // Three different draws per element, so that any other order of them gives another element.
    std::vector<std::int32_t> script;
    for (std::int32_t element = 1; element <= 20; ++element) {
        script.insert(script.end(), {element, element + 100, element + 200});
    }
    testing::ScriptedDraws draws(script);
    const Elements elements = draw_elements(draws);
    for (std::uint32_t index = 0; index < generated_element_count; ++index) {
        const std::uint32_t first = index + 1;
        EXPECT_EQ(elements[index], first * 1'000'000 + (first + 100) * 1'000 + first + 200);
    }
    LcgDraws continued;
    EXPECT_EQ(draws.next(), continued.next()); // exactly 60 draws were taken
}

} // namespace
} // namespace cases
