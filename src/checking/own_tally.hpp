// The checker's own tally, written apart from the generator's so that a fault in one cannot hide
// in the other: every subset sum formed and counted directly, one window of values at a time.
#pragma once

#include "case_files/case_format.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace cases {

// What the answer of an input whose subset sums are all distinct holds.
enum class DistinctSums {
    listed,   // every one of its 2^n sums
    unlisted, // only the best multiplicity 1: a generated case that fails anyway
};

// Keeps its buffers from one tally to the next, so that a thread's cases share them.
//
// Each subset sum is a sum of the low elements (the first 15) plus a sum of the high ones (the
// other 5 at most): the 2^15 low sums are sorted once, and each of the 2^5 high sums walks them
// as a stream. Taking from every stream the sums below a bound gives every subset sum of a window
// of values; each is counted in a table of 2^15 slots (256 KB) that stays in the cache, where a
// count of every value would take gigabytes. Windows follow each other upwards, each as wide as
// holds about a thousand sums by a coarse count of the low sums. An input whose sums are all
// distinct is then listed window by window, each window's sums sorted in the cache.
class OwnTally {
public:
    static constexpr int default_table_bits = 15;

    // 2^table_bits slots; tests make them few, so that slots are shared and overflow.
    explicit OwnTally(int table_bits = default_table_bits);

    // `elements`: at most max_element_count, each at most max_element.
    Answer count(std::span<const std::uint32_t> elements,
                 DistinctSums distinct = DistinctSums::listed);

private:
    struct Slot {
        Sum key;            // the sum + 1; 0 or at most the window's low end: free
        std::uint32_t seen; // how many subsets reached it
    };

    void prepare(std::span<const std::uint32_t> elements);
    void start_pass();
    // Roughly how many subset sums lie below `end` (never more than do).
    std::uint64_t sums_below(std::uint64_t end) const;
    // Where the window from `start` ends so that it holds about `wanted` sums.
    std::uint64_t window_end(std::uint64_t start, std::size_t wanted);
    template <typename Visit>
    void sweep_to(Sum end, Visit&& visit);
    std::uint32_t count_windows(std::vector<Sum>& best_sums);
    void list_windows(std::vector<Sum>& sums);

    int table_bits_;
    std::vector<Slot> table_;
    std::vector<Sum> low_sums_; // sorted, then a stop value that no window reaches
    std::vector<Sum> high_sums_;
    std::vector<std::uint32_t> low_below_; // a coarse count of the low sums below each bin
    int coarse_shift_ = 0;
    std::vector<std::uint32_t> cursors_; // per high sum: its next low sum
    std::uint64_t width_ = 1;            // of the last window
    std::vector<Sum> scratch_;
    std::vector<Slot*> repeated_;  // the window's slots reached twice
    std::vector<Sum> overflow_;    // the window's sums whose slot another sum holds
    std::vector<std::pair<Sum, std::uint32_t>> candidates_; // the window's sums seen repeatedly
    std::size_t element_count_ = 0;
    Sum total_ = 0;
};

// The answer for `elements`, every sum listed, from a fresh tally.
Answer own_tally(std::span<const std::uint32_t> elements);

} // namespace cases
