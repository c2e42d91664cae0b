#include "tally/merge_tally.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

// The sorted multiset of all subset sums is built by doubling: the sums of the first k elements,
// merged with the same sums shifted by element k + 1, are the sums of the first k + 1 elements.
// A subset and its complement have sums s and T - s (T the total), so the sorted sums mirror each
// other, sums[p] + sums[N - 1 - p] = T: only the lower half of each merge is merged, the upper
// half is its mirror, and the lower half of the last merge decides the whole answer.

// GCC and clang take the unroll hint; other compilers would only warn about an unknown pragma.
#if defined(__GNUC__) || defined(__clang__)
#define UNROLL_MERGE_CHAINS _Pragma("GCC unroll 16")
#else
#define UNROLL_MERGE_CHAINS
#endif

namespace cases {

namespace {

// Independent merge chains interleaved in one loop, so the processor overlaps their steps
// instead of waiting on one chain's loads.
constexpr std::size_t merge_chains = 4;

// Where a merge of `sums` with `sums` shifted by `shift` stands after its `rank` smallest values:
// how many came from each side. Ties go to the plain side, as in merge_lower_half.
struct MergeCursor {
    std::size_t plain;
    std::size_t shifted;
};

MergeCursor cursor_at(std::span<const Sum> sums, Sum shift, std::size_t rank) {
    std::size_t low = rank > sums.size() ? rank - sums.size() : 0;
    std::size_t high = std::min(rank, sums.size());
    while (low < high) {
        const std::size_t plain = low + (high - low) / 2;
        if (sums[plain] <= sums[rank - plain - 1] + shift) {
            low = plain + 1;
        } else {
            high = plain;
        }
    }
    return {low, rank - low};
}

// `lower` receives the sums.size() smallest values of `sums` merged with `sums` shifted by
// `shift`. Each chain merges its own stretch, starting where the merge stands at that rank; a
// step picks its value without a branch. No read leaves `sums`: within the lower half the two
// sides together have given fewer values than one side holds.
template <std::size_t chains>
void merge_lower_half_in_chains(std::span<const Sum> sums, Sum shift, std::span<Sum> lower) {
    const std::size_t stretch = sums.size() / chains;
    std::array<MergeCursor, chains> cursors{};
    for (std::size_t chain = 0; chain < chains; ++chain) {
        cursors[chain] = cursor_at(sums, shift, chain * stretch);
    }
    const Sum* const source = sums.data();
    Sum* const target = lower.data();
    for (std::size_t step = 0; step < stretch; ++step) {
        // Unrolled, the cursors live in registers rather than in memory.
        UNROLL_MERGE_CHAINS
        for (std::size_t chain = 0; chain < chains; ++chain) {
            MergeCursor& cursor = cursors[chain];
            const Sum plain = source[cursor.plain];
            const Sum shifted = source[cursor.shifted] + shift;
            const bool take_plain = plain <= shifted;
            target[chain * stretch + step] = take_plain ? plain : shifted;
            cursor.plain += take_plain;
            cursor.shifted += !take_plain;
        }
    }
}

void merge_lower_half(std::span<const Sum> sums, Sum shift, std::span<Sum> lower) {
    if (sums.size() >= merge_chains) {
        merge_lower_half_in_chains<merge_chains>(sums, shift, lower);
    } else {
        merge_lower_half_in_chains<1>(sums, shift, lower);
    }
}

// Fills the upper half of `merged` from its lower half, in a separate pass that vectorises
// (written inside the merge steps, the mirror costs registers that the chains need).
void mirror_upper_half(std::span<Sum> merged, Sum total) {
    const std::span<const Sum> lower = merged.first(merged.size() / 2);
    std::transform(lower.begin(), lower.end(), merged.rbegin(),
                   [total](Sum value) { return total - value; });
}

// The first position from `from` on whose value equals the next one, or the end if there is none.
// Such neighbours are rare, so whole blocks are ruled out at once, in a form that vectorises.
std::size_t next_equal_neighbours(std::span<const Sum> sorted, std::size_t from) {
    constexpr std::size_t block = 64;
    const Sum* const values = sorted.data();
    std::size_t position = from;
    while (position + block < sorted.size()) {
        unsigned equal = 0;
        for (std::size_t offset = 0; offset < block; ++offset) {
            equal |= values[position + offset] == values[position + offset + 1] ? 1U : 0U;
        }
        if (equal != 0) {
            break;
        }
        position += block;
    }
    for (; position + 1 < sorted.size(); ++position) {
        if (values[position] == values[position + 1]) {
            return position;
        }
    }
    return sorted.size();
}

// Collects the runs of equal sums that are longer than one, keeping those of the greatest length.
class BestRuns {
public:
    void add(Sum value, std::uint32_t length) {
        if (length < 2 || length < best_) {
            return;
        }
        if (length > best_) {
            best_ = length;
            sums_.clear();
        }
        sums_.push_back(value);
    }

    std::uint32_t best() const { return best_; }
    const std::vector<Sum>& sums() const { return sums_; }

private:
    std::uint32_t best_ = 1;
    std::vector<Sum> sums_;
};

// The runs of the lower half of the sorted sums. The only sum whose run can cross the middle is
// T / 2, which sits at the middle; its run is split evenly there, so its length is doubled.
BestRuns runs_of_lower_half(std::span<const Sum> lower, Sum total) {
    std::size_t last_run = lower.size() - 1;
    while (last_run > 0 && lower[last_run - 1] == lower.back()) {
        --last_run;
    }
    const std::span<const Sum> before_last = lower.first(last_run);
    BestRuns runs;
    std::size_t start = next_equal_neighbours(before_last, 0);
    while (start < before_last.size()) {
        std::size_t end = start + 1;
        while (end < before_last.size() && before_last[end] == before_last[start]) {
            ++end;
        }
        runs.add(before_last[start], static_cast<std::uint32_t>(end - start));
        start = next_equal_neighbours(before_last, end);
    }
    const auto last_length = static_cast<std::uint32_t>(lower.size() - last_run);
    runs.add(lower.back(), 2 * lower.back() == total ? 2 * last_length : last_length);
    return runs;
}

// The answer's upper half is the mirror of its lower half, with T / 2 listed once. Room for both
// halves is taken first: a copy of the lower half that then grows would hold 2^19 sums twice.
std::vector<Sum> mirrored(std::span<const Sum> lower, Sum total) {
    std::vector<Sum> sums;
    sums.reserve(2 * lower.size());
    sums.assign(lower.begin(), lower.end());
    for (std::size_t index = lower.size(); index-- > 0;) {
        if (2 * lower[index] != total) {
            sums.push_back(total - lower[index]);
        }
    }
    return sums;
}

} // namespace

Answer MergeTally::count(std::span<const std::uint32_t> elements) {
    assert(elements.size() <= max_element_count);
    if (elements.empty()) {
        return {1, {0}};
    }
    // The lower half of the last merge, 2^(n-1) sums, is the most either buffer holds.
    const std::size_t needed = std::size_t{1} << (elements.size() - 1);
    if (capacity_ < needed) {
        sums_ = std::make_unique_for_overwrite<Sum[]>(needed);
        merged_ = std::make_unique_for_overwrite<Sum[]>(needed);
        capacity_ = needed;
    }
    std::span<const Sum> sums(sums_.get(), 1);
    sums_[0] = 0;
    Sum total = 0;
    for (const std::uint32_t element : elements.first(elements.size() - 1)) {
        total += element;
        const std::span<Sum> merged(merged_.get(), 2 * sums.size());
        merge_lower_half(sums, element, merged.first(sums.size()));
        mirror_upper_half(merged, total);
        sums_.swap(merged_);
        sums = merged;
    }
    total += elements.back();
    // The last merge's upper half is only ever needed as the mirror of the answer.
    const std::span<Sum> lower(merged_.get(), sums.size());
    merge_lower_half(sums, elements.back(), lower);

    BestRuns runs = runs_of_lower_half(lower, total);
    if (runs.best() > 1) {
        return {runs.best(), mirrored(runs.sums(), total)};
    }
    // All sums distinct, the rare rejected attempt: its answer lists every sum. The sums before
    // the last merge are done with, and their room goes back before the answer's 2^20 sums take
    // theirs: solve-case's peak memory is this moment's.
    sums_.reset();
    capacity_ = 0;
    return {1, mirrored(lower, total)};
}

bool is_accepted(const Answer& answer) {
    return answer.best_multiplicity >= least_generated_best_multiplicity;
}

} // namespace cases
