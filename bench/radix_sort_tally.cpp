/*
 * Tallies subset sums by brute force: a Gray code walk lists them, three counting passes order the
 * list, and a scan over runs of equal neighbours keeps the most frequent. The scan sees only
 * adjacent duplicates, so it depends on the sort before it. No state outlives a call.
 */
#include "radix_sort_tally.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <utility>

namespace cases::baseline {

std::vector<Sum> all_subset_sums(std::span<const std::uint32_t> elements) {
    // An empty span still gives one subset, the empty one with sum 0.
    const std::size_t subsets = std::size_t{1} << elements.size();
    std::vector<Sum> sums(subsets);
    Sum sum = 0;
    sums[0] = 0;
    for (std::size_t index = 1; index < subsets; ++index) {
        // The Gray code of index differs from the one before in bit countr_zero(index).
        const int flipped = std::countr_zero(index);
        const std::size_t gray = index ^ (index >> 1);
        // A set bit means the element just joined the subset, a clear one that it left. Index 2
        // has gray 3 and adds elements[1]; index 3 has gray 2 and subtracts elements[0].
        if ((gray >> flipped) & 1U) {
            sum += elements[static_cast<std::size_t>(flipped)];
        } else {
            sum -= elements[static_cast<std::size_t>(flipped)];
        }
        sums[index] = sum;
    }
    return sums;
}

void radix_sort(std::vector<Sum>& sums) {
    // Three passes of 11 bits cover every sum below 2^33; all of them lie below 2^31. (Four
    // passes of 8 bits measured slower.)
    static_assert(max_sum < (std::uint64_t{1} << 33));
    constexpr int digit_bits = 11;
    constexpr Sum digit_mask = (Sum{1} << digit_bits) - 1;
    constexpr int passes = 3;
    // One read fills the counts of all three passes, since reordering the sums never changes how
    // often a digit occurs.
    std::array<std::array<std::uint32_t, digit_mask + 1>, passes> positions{};
    for (const Sum sum : sums) {
        for (int pass = 0; pass < passes; ++pass) {
            ++positions[pass][(sum >> (pass * digit_bits)) & digit_mask];
        }
    }
    std::vector<Sum> scratch(sums.size());
    // Turns counts into first output positions: 3, 0, 2 become 0, 3, 3.
    for (auto& position : positions) {
        std::uint32_t start = 0;
        for (std::uint32_t& count : position) {
            start += std::exchange(count, start);
        }
    }
    // Each pass keeps the order of equal digits, so the order made by lower digits survives.
    for (int pass = 0; pass < passes; ++pass) {
        std::uint32_t* const next = positions[pass].data();
        Sum* const sorted = scratch.data();
        for (const Sum sum : sums) {
            sorted[next[(sum >> (pass * digit_bits)) & digit_mask]++] = sum;
        }
        sums.swap(scratch);
    }
}

Answer best_of_sorted(std::span<const Sum> sorted_sums) {
    Answer answer;
    for (std::size_t start = 0; start < sorted_sums.size();) {
        std::size_t end = start + 1;
        while (end < sorted_sums.size() && sorted_sums[end] == sorted_sums[start]) {
            ++end;
        }
        const auto run = static_cast<std::uint32_t>(end - start);
        if (run > answer.best_multiplicity) {
            answer.best_multiplicity = run;
            answer.best_sums.clear();
        }
        // Also true right after a reset, so a new best lists its own sum; ties append in ascending
        // order. 3 5 5 7 7 ends with 5 and 7.
        if (run == answer.best_multiplicity) {
            answer.best_sums.push_back(sorted_sums[start]);
        }
        start = end;
    }
    return answer;
}

Answer radix_sort_tally(std::span<const std::uint32_t> elements) {
    std::vector<Sum> sums = all_subset_sums(elements);
    radix_sort(sums);
    return best_of_sorted(sums);
}

} // namespace cases::baseline
