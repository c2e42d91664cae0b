#include "tally/relation_tally.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <limits>

// Why the relations decide the answer. Call a nonzero c in {-1, 0, 1}^n with sum c_i e_i = 0 a
// relation, and say a subset S matches c when S holds every i with c_i = 1 and no i with
// c_i = -1. Then S - c is again a subset with the same sum, and every subset S' != S with the
// sum of S arises so, from c = 1_S - 1_S', which S matches. So the multiplicity of sum(S) is
// 1 + the number of relations S matches.
// Matching is a condition on each position alone, so a set of relations can be matched by one
// subset exactly when its members agree pairwise (no position is 1 in one and -1 in another):
// the best multiplicity is 1 + the size k of the largest pairwise-consistent set.
// A subset reaches it exactly when the relations it matches form such a largest set R, and then
// it matches R and nothing more; those subsets are the fixed positions of R (taken where some
// member is 1, left out where some member is -1) with any choice of the free positions. No
// relation lies among the free positions alone (it would enlarge R), so their subset sums are
// distinct, and the best sums are the union over all largest R of their sorted sums plus the sum
// of R's taken positions.
// The relations are found by meeting in the middle: c = (a, b) over the two halves of the
// elements with sum(a) = -sum(b), from the 3^h signed sums of each half.

// GCC and clang take the unroll hint; other compilers would only warn about an unknown pragma.
#if defined(__GNUC__) || defined(__clang__)
#define UNROLL_HASH_ROWS _Pragma("GCC unroll 4")
#else
#define UNROLL_HASH_ROWS
#endif

namespace cases {

namespace {

constexpr std::size_t max_half = (max_element_count + 1) / 2;

constexpr std::size_t power_of_three(std::size_t exponent) {
    std::size_t power = 1;
    for (std::size_t step = 0; step < exponent; ++step) {
        power *= 3;
    }
    return power;
}

constexpr std::int32_t empty_slot = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t no_candidate = std::numeric_limits<std::uint32_t>::max();

// sums[t] = sum of d_k e_k, with d_k the k-th base-3 digit of t read as 0, +1 (digit 1) or -1
// (digit 2); returns 3^k for k elements. The patterns whose highest nonzero digit is 1 are those
// in [3^j, 2 * 3^j).
std::size_t signed_sums(std::span<const std::uint32_t> part, std::span<std::int32_t> sums) {
    sums[0] = 0;
    std::size_t count = 1;
    for (const std::uint32_t element : part) {
        const auto value = static_cast<std::int32_t>(element);
        for (std::size_t pattern = 0; pattern < count; ++pattern) {
            sums[count + pattern] = sums[pattern] + value;
            sums[2 * count + pattern] = sums[pattern] - value;
        }
        count *= 3;
    }
    return count;
}

constexpr std::size_t max_part_patterns = power_of_three((max_half + 1) / 2);

// The signed sums of a half as those of its lower and its upper part: pattern
// upper * low_count + lower sums to high[upper] + low[lower]. Two tables of at most 243 stay in
// L1 where the 3^10 sums of a half would not, and a loop over the lower part adds one constant.
struct SplitSums {
    std::array<std::int32_t, max_part_patterns> low;
    std::array<std::int32_t, max_part_patterns> high;
    std::size_t low_count;
    std::size_t high_count;

    explicit SplitSums(std::span<const std::uint32_t> half)
        : low_count(signed_sums(half.first(half.size() / 2), low)),
          high_count(signed_sums(half.subspan(half.size() / 2), high)) {}

    std::int32_t at(std::size_t pattern) const {
        return high[pattern / low_count] + low[pattern % low_count];
    }

    // The sums times a multiplier (mod 2^32). A multiplicative hash is linear, so the hash of a
    // pattern's sum is the sum of its parts' products, and no loop over 3^h multiplies.
    struct Products {
        std::array<std::uint32_t, max_part_patterns> low;
        std::array<std::uint32_t, max_part_patterns> high;
    };

    Products products(std::uint32_t multiplier) const {
        Products result;
        for (std::size_t lower = 0; lower < low_count; ++lower) {
            result.low[lower] = static_cast<std::uint32_t>(low[lower]) * multiplier;
        }
        for (std::size_t upper = 0; upper < high_count; ++upper) {
            result.high[upper] = static_cast<std::uint32_t>(high[upper]) * multiplier;
        }
        return result;
    }

    // visit(pattern, hash) for pattern 0 and every pattern whose highest nonzero digit is 1.
    template <typename Visit>
    void for_each_kept(const Products& hashes, Visit&& visit) const {
        visit(std::size_t{0}, 0U);
        for (std::size_t power = 1; power < low_count; power *= 3) {
            for (std::size_t lower = power; lower < 2 * power; ++lower) {
                visit(lower, hashes.low[lower]);
            }
        }
        for (std::size_t power = 1; power < high_count; power *= 3) {
            for (std::size_t upper = power; upper < 2 * power; ++upper) {
                const std::uint32_t base = hashes.high[upper];
                const std::size_t first = upper * low_count;
                UNROLL_HASH_ROWS
                for (std::size_t lower = 0; lower < low_count; ++lower) {
                    visit(first + lower, base + hashes.low[lower]);
                }
            }
        }
    }

    // visit(pattern, hash) for every pattern.
    template <typename Visit>
    void for_each(const Products& hashes, Visit&& visit) const {
        for (std::size_t upper = 0; upper < high_count; ++upper) {
            const std::uint32_t base = hashes.high[upper];
            const std::size_t first = upper * low_count;
            UNROLL_HASH_ROWS
            for (std::size_t lower = 0; lower < low_count; ++lower) {
                visit(first + lower, base + hashes.low[lower]);
            }
        }
    }
};

// The base-3 pattern of one half as bit masks of its elements, starting at bit `offset`.
void add_pattern(std::size_t pattern, std::size_t offset, std::uint32_t& plus,
                 std::uint32_t& minus) {
    for (std::size_t bit = offset; pattern != 0; pattern /= 3, ++bit) {
        if (pattern % 3 == 1) {
            plus |= std::uint32_t{1} << bit;
        } else if (pattern % 3 == 2) {
            minus |= std::uint32_t{1} << bit;
        }
    }
}

using RelationSet = std::uint64_t;
constexpr std::size_t max_relations = 64;

// Every largest set of pairwise-consistent relations, by a branch-and-bound over the
// consistency graph that keeps ties. Gives up (returns false) after `step_limit` steps.
class LargestConsistentSets {
public:
    LargestConsistentSets(std::span<const RelationSet> consistent, std::size_t step_limit)
        : consistent_(consistent), step_limit_(step_limit) {}

    bool search() {
        const RelationSet all =
            consistent_.size() == 64 ? ~RelationSet{0} : (RelationSet{1} << consistent_.size()) - 1;
        return expand(0, 0, all);
    }

    std::size_t largest() const { return largest_; }
    const std::vector<RelationSet>& sets() const { return sets_; }

private:
    bool expand(RelationSet chosen, std::size_t size, RelationSet candidates) {
        if (++steps_ > step_limit_) {
            return false;
        }
        if (candidates == 0) {
            if (size > largest_) {
                largest_ = size;
                sets_.clear();
            }
            if (size == largest_) {
                sets_.push_back(chosen);
            }
            return true;
        }
        while (candidates != 0 &&
               size + static_cast<std::size_t>(std::popcount(candidates)) >= largest_) {
            const int next = std::countr_zero(candidates);
            candidates &= candidates - 1;
            if (!expand(chosen | RelationSet{1} << next, size + 1,
                        candidates & consistent_[static_cast<std::size_t>(next)])) {
                return false;
            }
        }
        return true;
    }

    std::span<const RelationSet> consistent_;
    std::size_t step_limit_;
    std::size_t steps_ = 0;
    std::size_t largest_ = 0;
    std::vector<RelationSet> sets_;
};

// The subsets matching one largest set: a fixed sum plus any subset of the free elements.
struct MatchingSubsets {
    std::uint32_t free;
    Sum fixed_sum;

    friend bool operator==(const MatchingSubsets&, const MatchingSubsets&) = default;
};

// The sorted subset sums of the free elements, each plus the fixed sum, into `sums` (by doubling
// merges through `scratch`).
void list_subset_sums(std::span<const std::uint32_t> elements, MatchingSubsets subsets,
                      std::vector<Sum>& sums, std::vector<Sum>& scratch) {
    sums.assign(1, subsets.fixed_sum);
    for (std::uint32_t rest = subsets.free; rest != 0; rest &= rest - 1) {
        const Sum element = elements[static_cast<std::size_t>(std::countr_zero(rest))];
        scratch.resize(2 * sums.size());
        std::size_t plain = 0;
        std::size_t shifted = 0;
        std::size_t out = 0;
        while (plain < sums.size() && shifted < sums.size()) {
            const Sum moved = sums[shifted] + element;
            if (sums[plain] <= moved) {
                scratch[out++] = sums[plain++];
            } else {
                scratch[out++] = moved;
                ++shifted;
            }
        }
        // A positive element puts each shifted sum above its plain one, so the plain side is
        // always the first to run out.
        assert(plain == sums.size());
        while (shifted < sums.size()) {
            scratch[out++] = sums[shifted++] + element;
        }
        sums.swap(scratch);
    }
}

} // namespace

RelationTally::RelationTally(RelationLimits limits)
    : passed_patterns_(std::make_unique_for_overwrite<std::uint32_t[]>(power_of_three(max_half))),
      limits_{std::min(limits.relations, max_relations),
                                                          limits.search_steps, limits.listed_sums} {
}

RelationTally::~RelationTally() = default;

// Fills relations_ with every signed relation; false once there are more than the limit.
// Pattern 0 and one of each pair of opposite first-half patterns go into a filter; every
// second-half pattern probes it, and the few that pass (true matches and some 1 % false ones)
// go into a small exact table, which the kept first-half patterns then probe, through a filter
// of their own. The other pattern of a pair is found by negating a relation. A half's 3^h sums
// are never stored: each is formed in the loops from the sums of its two parts.
bool RelationTally::find_relations(std::span<const std::uint32_t> elements,
                                   std::size_t first_half) {
    const std::span<const std::uint32_t> first = elements.first(first_half);
    const SplitSums first_sums(first);
    const SplitSums second_sums(elements.subspan(first_half));
    constexpr std::uint32_t first_multiplier = decltype(first_filter_)::hash_multiplier;
    constexpr std::uint32_t candidate_multiplier = decltype(candidate_filter_)::hash_multiplier;

    first_filter_.clear();
    first_sums.for_each_kept(
        first_sums.products(first_multiplier),
        [this](std::size_t, std::uint32_t hash) { first_filter_.insert_hash(hash); });
    // Some 1 % of the probes pass, so the branch is nearly always predicted, and the misses cost
    // no store.
    std::uint32_t* const passed = passed_patterns_.get();
    std::size_t passed_count = 0;
    second_sums.for_each(second_sums.products(0U - first_multiplier),
                         [&](std::size_t pattern, std::uint32_t hash) {
                             if (first_filter_.may_hold_hash(hash)) {
                                 passed[passed_count++] = static_cast<std::uint32_t>(pattern);
                             }
                         });
    candidates_.clear();
    for (std::size_t index = 0; index < passed_count; ++index) {
        candidates_.push_back({-second_sums.at(passed[index]), passed[index], 0});
    }

    // Chained by wanted value, so a first-half pattern meets every second-half one it matches.
    int slot_bits = 4;
    while ((std::size_t{1} << slot_bits) < 2 * candidates_.size()) {
        ++slot_bits;
    }
    const std::size_t slots = std::size_t{1} << slot_bits;
    slot_values_.assign(slots, empty_slot);
    slot_heads_.resize(slots);
    candidate_filter_.clear();
    for (std::size_t index = 0; index < candidates_.size(); ++index) {
        Candidate& candidate = candidates_[index];
        std::size_t slot = top_hash_bits(candidate.wanted, candidate_multiplier, slot_bits);
        while (slot_values_[slot] != empty_slot && slot_values_[slot] != candidate.wanted) {
            slot = (slot + 1) & (slots - 1);
        }
        candidate.next = slot_values_[slot] == empty_slot ? no_candidate : slot_heads_[slot];
        slot_values_[slot] = candidate.wanted;
        slot_heads_[slot] = static_cast<std::uint32_t>(index);
        candidate_filter_.insert(candidate.wanted);
    }

    passed_count = 0;
    first_sums.for_each_kept(first_sums.products(candidate_multiplier),
                             [&](std::size_t pattern, std::uint32_t hash) {
                                 if (candidate_filter_.may_hold_hash(hash)) {
                                     passed[passed_count++] = static_cast<std::uint32_t>(pattern);
                                 }
                             });

    relations_.clear();
    for (std::size_t index = 0; index < passed_count; ++index) {
        const std::size_t first_pattern = passed[index];
        const std::int32_t value = first_sums.at(first_pattern);
        std::size_t slot = top_hash_bits(value, candidate_multiplier, slot_bits);
        while (slot_values_[slot] != empty_slot && slot_values_[slot] != value) {
            slot = (slot + 1) & (slots - 1);
        }
        if (slot_values_[slot] == empty_slot) {
            continue;
        }
        for (std::uint32_t candidate = slot_heads_[slot]; candidate != no_candidate;
             candidate = candidates_[candidate].next) {
            const std::size_t second_pattern = candidates_[candidate].pattern;
            if (first_pattern == 0 && second_pattern == 0) {
                continue;
            }
            Relation relation{0, 0};
            add_pattern(first_pattern, 0, relation.plus, relation.minus);
            add_pattern(second_pattern, first.size(), relation.plus, relation.minus);
            relations_.push_back(relation);
            if (first_pattern != 0) {
                relations_.push_back({relation.minus, relation.plus});
            }
            if (relations_.size() > limits_.relations) {
                return false;
            }
        }
    }
    return true;
}

Answer RelationTally::merge_fallback(std::span<const std::uint32_t> elements, TallyRoute why) {
    route_ = why;
    if (!merge_tally_) {
        merge_tally_ = std::make_unique<MergeTally>();
    }
    return merge_tally_->count(elements);
}

Answer RelationTally::count(std::span<const std::uint32_t> elements, Listing listing) {
    assert(elements.size() <= max_element_count);
    const std::size_t first_half = elements.size() / 2;
    for (const std::span<const std::uint32_t> half :
         {elements.first(first_half), elements.subspan(first_half)}) {
        std::uint64_t half_total = 0;
        for (const std::uint32_t element : half) {
            half_total += element;
        }
        if (half_total > std::numeric_limits<std::int32_t>::max()) {
            return merge_fallback(elements, TallyRoute::total_out_of_range);
        }
    }
    if (!find_relations(elements, first_half)) {
        return merge_fallback(elements, TallyRoute::too_many_relations);
    }
    if (relations_.empty()) {
        if (listing == Listing::accepted_only) {
            route_ = TallyRoute::no_relations_unlisted;
            return {1, {}};
        }
        return merge_fallback(elements, TallyRoute::no_relations_listed);
    }

    std::vector<RelationSet> consistent(relations_.size(), 0);
    for (std::size_t one = 0; one < relations_.size(); ++one) {
        for (std::size_t other = 0; other < relations_.size(); ++other) {
            const Relation& a = relations_[one];
            const Relation& b = relations_[other];
            if (one != other && (a.plus & b.minus) == 0 && (a.minus & b.plus) == 0) {
                consistent[one] |= RelationSet{1} << other;
            }
        }
    }
    LargestConsistentSets search(consistent, limits_.search_steps);
    if (!search.search()) {
        return merge_fallback(elements, TallyRoute::search_too_large);
    }

    const std::uint32_t all_elements = (std::uint32_t{1} << elements.size()) - 1;
    std::vector<MatchingSubsets> matching;
    std::size_t listed = 0;
    for (RelationSet set : search.sets()) {
        std::uint32_t taken = 0;
        std::uint32_t left_out = 0;
        for (; set != 0; set &= set - 1) {
            const Relation& relation = relations_[static_cast<std::size_t>(std::countr_zero(set))];
            taken |= relation.plus;
            left_out |= relation.minus;
        }
        MatchingSubsets subsets{all_elements & ~(taken | left_out), 0};
        for (; taken != 0; taken &= taken - 1) {
            subsets.fixed_sum += elements[static_cast<std::size_t>(std::countr_zero(taken))];
        }
        if (std::find(matching.begin(), matching.end(), subsets) != matching.end()) {
            continue;
        }
        listed += std::size_t{1} << std::popcount(subsets.free);
        if (listed > limits_.listed_sums) {
            return merge_fallback(elements, TallyRoute::listing_too_large);
        }
        matching.push_back(subsets);
    }

    route_ = TallyRoute::relations;
    Answer answer{static_cast<std::uint32_t>(search.largest() + 1), {}};
    for (const MatchingSubsets& subsets : matching) {
        list_subset_sums(elements, subsets, listing_, merged_);
        merged_.clear();
        std::set_union(answer.best_sums.begin(), answer.best_sums.end(), listing_.begin(),
                       listing_.end(), std::back_inserter(merged_));
        answer.best_sums.swap(merged_);
    }
    return answer;
}

} // namespace cases
