// The checker's own tally, written apart from the generator's so that a fault in one cannot hide
// in the other: every subset sum enumerated directly, sorted, and the runs of equal sums counted.
#pragma once

#include "case_files/case_format.hpp"

#include <span>
#include <vector>

namespace cases {

// The sums of all 2^n subsets of `elements` (at most max_element_count of them), in Gray code
// order: each subset differs from the one before by one element.
std::vector<Sum> all_subset_sums(std::span<const std::uint32_t> elements);

// Sorts `sums` ascending with a least-significant-digit radix sort.
void radix_sort(std::vector<Sum>& sums);

// The best multiplicity of sorted sums and every sum that reaches it.
Answer best_of_sorted(std::span<const Sum> sorted_sums);

// The answer for `elements`, by the three steps above.
Answer plain_tally(std::span<const std::uint32_t> elements);

} // namespace cases
