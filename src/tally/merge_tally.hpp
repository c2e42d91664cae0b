// The merge tally: how many subsets of the elements reach each sum, as the best multiplicity and
// the sums that reach it, from the sorted sums built by doubling merges. The relation tally's
// fallback and cross-check.
#pragma once

#include "case_files/case_format.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace cases {

// Keeps its working buffers from one tally to the next, so repeated attempts do not allocate.
// They are as large as the largest tally so far needs, and never initialised: a small input
// costs no 4 MB.
class MergeTally {
public:

    // `elements`: at most 20 positive values whose total fits in a Sum.
    Answer count(std::span<const std::uint32_t> elements);

private:
    std::unique_ptr<Sum[]> sums_;
    std::unique_ptr<Sum[]> merged_;
    std::size_t capacity_ = 0; // of each
};

// Whether the generator keeps an attempt with this answer as a case.
bool is_accepted(const Answer& answer);

} // namespace cases
