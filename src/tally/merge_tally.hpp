// The merge tally: how many subsets of the elements reach each sum, as the best multiplicity and
// the sums that reach it, from the sorted sums built by doubling merges. The relation tally's
// fallback and cross-check.
#pragma once

#include "case_files/case_format.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace cases {

// Keeps its working buffers from one tally to the next, so repeated attempts do not allocate.
class MergeTally {
public:
    MergeTally();

    // `elements`: at most 20 positive values whose total fits in a Sum.
    Answer count(std::span<const std::uint32_t> elements);

private:
    std::vector<Sum> sums_;
    std::vector<Sum> merged_;
};

// Whether the generator keeps an attempt with this answer as a case.
bool is_accepted(const Answer& answer);

} // namespace cases
