#include "reference_tally.hpp"

#include <cstdint>
#include <map>

namespace cases::testing {

namespace {

using SumCounts = std::map<std::int64_t, std::int64_t>;

// Decides on element `position` (taking it, then leaving it out) and, once every element is
// decided, counts the subset's sum.
void enumerate(std::span<const std::uint32_t> elements, std::size_t position, std::int64_t sum,
               SumCounts& counts) {
    if (position == elements.size()) {
        ++counts[sum];
        return;
    }
    enumerate(elements, position + 1, sum + elements[position], counts);
    enumerate(elements, position + 1, sum, counts);
}

} // namespace

Answer reference_tally(std::span<const std::uint32_t> elements) {
    SumCounts counts;
    enumerate(elements, 0, 0, counts);
    std::int64_t best = 0;
    for (const auto& [sum, count] : counts) {
        if (count > best) {
            best = count;
        }
    }
    Answer tally{static_cast<std::uint32_t>(best), {}};
    for (const auto& [sum, count] : counts) {
        if (count == best) {
            tally.best_sums.push_back(static_cast<Sum>(sum));
        }
    }
    return tally;
}

} // namespace cases::testing
