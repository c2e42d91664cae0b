// How many subsets of the elements reach each sum: the best multiplicity, the sums that reach
// it, and the answer file that lists them.
#pragma once

#include "elements.hpp"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace cases {

using Sum = std::uint32_t;

static_assert(std::uint64_t{element_count} * (element_limit - 1) <= std::numeric_limits<Sum>::max(),
              "every subset sum must fit in a Sum");

struct Tally {
    std::uint32_t best_multiplicity = 0; // the most subsets (the empty one included) on one sum
    std::vector<Sum> best_sums;          // every sum reached that often, ascending

    friend bool operator==(const Tally&, const Tally&) = default;
};

// Keeps its working buffers from one tally to the next, so repeated attempts do not allocate.
class SubsetSumCounter {
public:
    SubsetSumCounter();

    // `elements`: at most 20 positive values whose total fits in a Sum.
    Tally count(std::span<const std::uint32_t> elements);

private:
    std::vector<Sum> sums_;
    std::vector<Sum> merged_;
};

// An attempt whose subset sums are all distinct is no case.
bool is_accepted(const Tally& tally);

// The answer file: the best multiplicity on the first line, the sums that reach it on the second.
std::string answer_file_text(const Tally& tally);

} // namespace cases
