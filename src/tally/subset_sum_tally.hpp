// The generator's tally: how many subsets of the elements reach each sum, as the best
// multiplicity and the sums that reach it.
#pragma once

#include "case_files/case_format.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace cases {

// Keeps its working buffers from one tally to the next, so repeated attempts do not allocate.
class SubsetSumCounter {
public:
    SubsetSumCounter();

    // `elements`: at most 20 positive values whose total fits in a Sum.
    Answer count(std::span<const std::uint32_t> elements);

private:
    std::vector<Sum> sums_;
    std::vector<Sum> merged_;
};

// An attempt whose subset sums are all distinct is no case.
bool is_accepted(const Answer& answer);

} // namespace cases
