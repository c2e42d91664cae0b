// check-cases' tally as it was before its windows, kept as the benchmarks' baseline: all 2^n
// subset sums enumerated into one list, sorted whole with a radix sort, and the runs counted.
#pragma once

#include "case_files/case_format.hpp"

#include <span>
#include <vector>

namespace cases::baseline {

// The sums of all 2^n subsets of `elements`, in Gray code order.
std::vector<Sum> all_subset_sums(std::span<const std::uint32_t> elements);

// Sorts `sums` ascending with a least-significant-digit radix sort of three 11-bit digits.
void radix_sort(std::vector<Sum>& sums);

// The best multiplicity of sorted sums and every sum that reaches it.
Answer best_of_sorted(std::span<const Sum> sorted_sums);

// The three steps above.
Answer radix_sort_tally(std::span<const std::uint32_t> elements);

} // namespace cases::baseline
