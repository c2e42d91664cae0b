#include "checking/own_tally.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <limits>

namespace cases {

namespace {

// 2^15 sorted low sums (128 KB) and 2^5 streams: few enough streams that a window's share of
// each is long, few enough low sums that sorting them costs little beside the counting.
constexpr std::size_t most_low_elements = 15;

// A stream stops at the low sums' last entry: no window ends above max_sum + 1.
constexpr Sum stop_sum = max_sum + 1;
static_assert(std::uint64_t{stop_sum} + max_sum <= std::numeric_limits<Sum>::max(),
              "a stream's stop value plus its high sum must not wrap");

// Scatters sums over the slots, so that sums with common low bits do not share one.
constexpr Sum slot_multiplier = 0xC2B2AE35U;

// The coarse table of the low sums that predicts how many sums a window holds: 2^12 bins.
constexpr int coarse_bin_bits = 12;

// The sums of all 2^n subsets of `elements` into `sums`, in Gray code order: each subset differs
// from the one before by one element.
void gray_code_sums(std::span<const std::uint32_t> elements, Sum* sums) {
    const std::size_t subsets = std::size_t{1} << elements.size();
    Sum sum = 0;
    sums[0] = 0;
    for (std::size_t index = 1; index < subsets; ++index) {
        const int flipped = std::countr_zero(index);
        const std::size_t gray = index ^ (index >> 1);
        if ((gray >> flipped) & 1U) {
            sum += elements[static_cast<std::size_t>(flipped)];
        } else {
            sum -= elements[static_cast<std::size_t>(flipped)];
        }
        sums[index] = sum;
    }
}

// Sorts `values`, which lie from `base` to `base + spread`, ascending with a least-significant-
// digit radix sort through `scratch` (at least as large), in as few passes of at most 12 bits
// as the spread needs.
void radix_sort(std::span<Sum> values, std::span<Sum> scratch, Sum base, Sum spread) {
    assert(scratch.size() >= values.size());
    constexpr int widest_digit = 12;
    const int bits = static_cast<int>(std::bit_width(spread));
    const int passes = (bits + widest_digit - 1) / widest_digit;
    if (passes == 0) {
        return;
    }
    const int digit_bits = (bits + passes - 1) / passes;
    const Sum digit_mask = (Sum{1} << digit_bits) - 1;
    std::array<std::uint32_t, std::size_t{1} << widest_digit> positions;
    const std::span<std::uint32_t> digits(positions.data(), std::size_t{digit_mask} + 1);
    Sum* from = values.data();
    Sum* to = scratch.data();
    for (int shift = 0; shift < passes * digit_bits; shift += digit_bits) {
        std::fill(digits.begin(), digits.end(), 0);
        for (std::size_t index = 0; index < values.size(); ++index) {
            ++digits[((from[index] - base) >> shift) & digit_mask];
        }
        std::uint32_t start = 0;
        for (std::uint32_t& position : digits) {
            const std::uint32_t count = position;
            position = start;
            start += count;
        }
        for (std::size_t index = 0; index < values.size(); ++index) {
            to[digits[((from[index] - base) >> shift) & digit_mask]++] = from[index];
        }
        std::swap(from, to);
    }
    if (from != values.data()) {
        std::copy(from, from + values.size(), values.data());
    }
}

} // namespace

OwnTally::OwnTally(int table_bits)
    : table_bits_(table_bits), table_(std::size_t{1} << table_bits) {}

void OwnTally::prepare(std::span<const std::uint32_t> elements) {
    assert(elements.size() <= max_element_count);
    const std::size_t low_count = std::min(elements.size(), most_low_elements);
    const std::size_t low_subsets = std::size_t{1} << low_count;
    low_sums_.resize(low_subsets + 1);
    scratch_.resize(low_subsets + 1);
    gray_code_sums(elements.first(low_count), low_sums_.data());
    const std::span<Sum> low(low_sums_.data(), low_subsets);
    const Sum largest_low = *std::max_element(low.begin(), low.end());
    radix_sort(low, scratch_, 0, largest_low);
    low_sums_[low_subsets] = stop_sum;
    // low_below_[bin]: how many low sums lie below bin << coarse_shift_.
    coarse_shift_ = std::max(0, static_cast<int>(std::bit_width(largest_low)) - coarse_bin_bits);
    low_below_.resize((std::size_t{largest_low} >> coarse_shift_) + 1);
    std::size_t below = 0;
    for (std::size_t bin = 0; bin < low_below_.size(); ++bin) {
        while (low_sums_[below] < (Sum{static_cast<Sum>(bin)} << coarse_shift_)) {
            ++below;
        }
        low_below_[bin] = static_cast<std::uint32_t>(below);
    }

    const std::span<const std::uint32_t> high = elements.subspan(low_count);
    high_sums_.resize(std::size_t{1} << high.size());
    gray_code_sums(high, high_sums_.data());
    // Ascending, so that a window stops at the first stream that starts above it.
    std::sort(high_sums_.begin(), high_sums_.end());

    element_count_ = elements.size();
    total_ = 0;
    for (const std::uint32_t element : elements) {
        total_ += element;
    }
}

template <typename Visit>
void OwnTally::sweep_to(Sum end, Visit&& visit) {
    const Sum* const low = low_sums_.data();
    for (std::size_t stream = 0; stream < high_sums_.size(); ++stream) {
        const Sum high = high_sums_[stream];
        if (high >= end) {
            break;
        }
        std::uint32_t index = cursors_[stream];
        for (Sum sum = low[index] + high; sum < end; sum = low[++index] + high) {
            visit(sum);
        }
        cursors_[stream] = index;
    }
}

std::uint64_t OwnTally::sums_below(std::uint64_t end) const {
    std::uint64_t below = 0;
    const std::size_t low_subsets = low_sums_.size() - 1;
    for (const Sum high : high_sums_) {
        if (end <= high) {
            break;
        }
        const std::uint64_t bin = (end - high) >> coarse_shift_;
        below += bin < low_below_.size() ? low_below_[bin] : low_subsets;
    }
    return below;
}

std::uint64_t OwnTally::window_end(std::uint64_t start, std::size_t wanted) {
    std::uint64_t done = 0;
    for (const std::uint32_t cursor : cursors_) {
        done += cursor;
    }
    const std::uint64_t values = std::uint64_t{total_} + 1;
    for (int guess = 0;; ++guess) {
        const std::uint64_t end = std::min(start + width_, values);
        const std::uint64_t below = sums_below(end);
        const std::uint64_t predicted = below > done ? below - done : 0;
        if (predicted > 2 * wanted && width_ > 1) {
            width_ = std::max<std::uint64_t>(1, width_ * wanted / predicted);
            continue;
        }
        if (predicted > 2 * wanted || predicted >= wanted / 2 || end == values || guess >= 8) {
            return end;
        }
        // Scaled to the wanted count, but at most sixteenfold where few sums were predicted.
        width_ = std::min(width_ * wanted / std::max<std::uint64_t>(predicted, 1), 16 * width_);
    }
}

void OwnTally::start_pass() {
    cursors_.assign(high_sums_.size(), 0);
    width_ = 1;
}

std::uint32_t OwnTally::count_windows(std::vector<Sum>& best_sums) {
    std::fill(table_.begin(), table_.end(), Slot{0, 0});
    start_pass();
    const std::size_t slots = table_.size();
    const int shift = 32 - table_bits_;
    Slot* const table = table_.data();
    const Sum mask = static_cast<Sum>(slots - 1);
    const std::size_t most_fresh = slots / 2;
    std::uint32_t best = 1;
    for (std::uint64_t start = 0; start <= total_;) {
        const std::uint64_t end = window_end(start, std::max<std::size_t>(slots / 32, 1));
        const auto first = static_cast<Sum>(start);
        repeated_.clear();
        overflow_.clear();
        std::size_t fresh = 0;
        sweep_to(static_cast<Sum>(end), [&](Sum sum) {
            // Linear probing: the window's sums never leave their slots while it lasts, so a
            // slot that is free or left from an earlier window ends the search. The table is
            // never more than half full, so searches stay short and always end.
            const Sum key = sum + 1;
            for (Sum index = static_cast<Sum>(sum * slot_multiplier) >> shift;;
                 index = (index + 1) & mask) {
                Slot& slot = table[index];
                if (slot.key <= first) {
                    if (fresh == most_fresh) { // a crowded window: the rest is sorted instead
                        overflow_.push_back(sum);
                        return;
                    }
                    slot = {key, 1};
                    ++fresh;
                    return;
                }
                if (slot.key == key) {
                    if (++slot.seen == 2) {
                        repeated_.push_back(&slot);
                    }
                    return;
                }
            }
        });

        candidates_.clear();
        for (const Slot* slot : repeated_) {
            candidates_.emplace_back(slot->key - 1, slot->seen);
        }
        // A sum that found the table full goes to the overflow each time it is reached.
        std::sort(overflow_.begin(), overflow_.end());
        for (std::size_t from = 0; from < overflow_.size();) {
            std::size_t to = from + 1;
            while (to < overflow_.size() && overflow_[to] == overflow_[from]) {
                ++to;
            }
            if (to - from > 1) {
                candidates_.emplace_back(overflow_[from], static_cast<std::uint32_t>(to - from));
            }
            from = to;
        }
        std::sort(candidates_.begin(), candidates_.end());
        for (const auto& [sum, seen] : candidates_) {
            if (seen > best) {
                best = seen;
                best_sums.clear();
            }
            if (seen == best) {
                best_sums.push_back(sum);
            }
        }
        start = end;
    }
    return best;
}

void OwnTally::list_windows(std::vector<Sum>& sums) {
    sums.clear();
    sums.reserve(std::size_t{1} << element_count_);
    start_pass();
    // Windows larger than the count's, whose sums still sort in the cache.
    for (std::uint64_t start = 0; start <= total_;) {
        const std::uint64_t end = window_end(start, table_.size() / 8);
        const std::size_t first = sums.size();
        sweep_to(static_cast<Sum>(end), [&sums](Sum sum) { sums.push_back(sum); });
        const std::span<Sum> window(sums.data() + first, sums.size() - first);
        if (scratch_.size() < window.size()) {
            scratch_.resize(window.size());
        }
        radix_sort(window, scratch_, static_cast<Sum>(start), static_cast<Sum>(end - 1 - start));
        start = end;
    }
}

Answer OwnTally::count(std::span<const std::uint32_t> elements, DistinctSums distinct) {
    prepare(elements);
    Answer answer;
    answer.best_multiplicity = count_windows(answer.best_sums);
    if (answer.best_multiplicity == 1 && distinct == DistinctSums::listed) {
        list_windows(answer.best_sums);
    }
    return answer;
}

Answer own_tally(std::span<const std::uint32_t> elements) {
    return OwnTally().count(elements);
}

} // namespace cases
