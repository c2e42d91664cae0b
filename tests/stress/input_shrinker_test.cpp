// The shrinking of a failing input, with failures described by predicates: where it ends, that
// no single step from there keeps the failure, and that every check it made is counted.
#include "stress/input_shrinker.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <set>

namespace cases {
namespace {

using Elements = std::vector<std::uint32_t>;

// Every input one step away: one element dropped, or one lowered to 1, to a smaller other
// element's value, or by one.
std::vector<Elements> single_steps(const Elements& elements) {
    std::vector<Elements> steps;
    for (std::size_t index = 0; index < elements.size(); ++index) {
        if (elements.size() > 1) {
            Elements dropped = elements;
            dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(index));
            steps.push_back(dropped);
        }
        std::set<std::uint32_t> lower = {1, elements[index] - 1};
        for (const std::uint32_t other : elements) {
            lower.insert(other);
        }
        for (const std::uint32_t value : lower) {
            if (value >= 1 && value < elements[index]) {
                Elements lowered = elements;
                lowered[index] = value;
                steps.push_back(lowered);
            }
        }
    }
    return steps;
}

std::uint64_t total(std::span<const std::uint32_t> elements) {
    return std::accumulate(elements.begin(), elements.end(), std::uint64_t{0});
}

TEST(InputShrinker, EndsWhereNoSingleStepKeepsTheFailure) {
    const struct {
        const char* name;
        Elements failing;
        FailureCheck fails;
        Elements shrunk;
    } table[] = {
        {"two equal elements",
         {9, 4, 7, 12, 4, 30},
         [](std::span<const std::uint32_t> e) {
             return std::set<std::uint32_t>(e.begin(), e.end()).size() < e.size();
         },
         {1, 1}},
        {"a total past 16 bits",
         {99999999, 3, 70000},
         [](std::span<const std::uint32_t> e) { return total(e) > 65535; },
         {65536}},
        {"from 12 elements on", Elements(20, 99999999),
         [](std::span<const std::uint32_t> e) { return e.size() >= 12; }, Elements(12, 1)},
        {"an element of 1000 or more beside one of 500 or more",
         {20, 99999999, 7, 123456, 3},
         [](std::span<const std::uint32_t> e) {
             return std::count_if(e.begin(), e.end(), [](auto v) { return v >= 1000; }) >= 1 &&
                    std::count_if(e.begin(), e.end(), [](auto v) { return v >= 500; }) >= 2;
         },
         {500, 1000}},
        {"already as small as it gets",
         {1},
         [](std::span<const std::uint32_t>) { return true; },
         {1}},
    };
    for (const auto& row : table) {
        std::size_t checks = 0;
        const FailureCheck counted = [&](std::span<const std::uint32_t> candidate) {
            ++checks;
            return row.fails(candidate);
        };
        const ShrunkInput shrunk = shrink_input(row.failing, counted);
        EXPECT_EQ(shrunk.elements, row.shrunk) << row.name;
        EXPECT_EQ(shrunk.runs, checks) << row.name;
        EXPECT_TRUE(row.fails(shrunk.elements)) << row.name;
        for (const Elements& step : single_steps(shrunk.elements)) {
            EXPECT_FALSE(row.fails(step)) << row.name << ": a step still fails";
        }
    }
}

// Large values are lowered by halving the gap, not one by one: a few dozen checks, not millions.
TEST(InputShrinker, LowersLargeValuesInFewChecks) {
    const ShrunkInput shrunk =
        shrink_input({99999999, 99999998},
                     [](std::span<const std::uint32_t> e) { return total(e) >= 12345678; });
    EXPECT_EQ(total(shrunk.elements), 12345678U);
    EXPECT_LT(shrunk.runs, 200U);
}

} // namespace
} // namespace cases
