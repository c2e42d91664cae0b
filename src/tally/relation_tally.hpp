// The generator's default tally: the best multiplicity and best sums found from the few zero-sum
// relations among the elements, with the merge tally (MergeTally) as its fallback.
#pragma once

#include "case_files/case_format.hpp"
#include "tally/hash_filter.hpp"
#include "tally/merge_tally.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace cases {

// How much of a rejected attempt's answer (all sums distinct) the caller needs.
enum class Listing {
    full,          // every one of its 2^n sums, as the merge tally lists them
    accepted_only, // only {1, {}}: the generator throws the attempt away unwritten
};

// Which way the last answer was found: by the relations, or by the merge tally and why.
enum class TallyRoute {
    relations,
    no_relations_unlisted, // all sums distinct and Listing::accepted_only
    no_relations_listed,   // all sums distinct, every sum listed by the merge tally
    too_many_relations,
    search_too_large,
    listing_too_large,
    total_out_of_range,
};

// The bounds beyond which the relation tally hands over to the merge tally: past them the search
// or the listing could cost more than the merge. Accepted drawn attempts stay far below them.
struct RelationLimits {
    std::size_t relations = 64;                      // signed ones; at most 64 (bit masks)
    std::size_t search_steps = std::size_t{1} << 16; // of the consistent-set search
    std::size_t listed_sums = std::size_t{1} << 18;  // enumerated for the best sums in all
};

// Keeps its tables from one tally to the next, so repeated attempts do not build them again.
class RelationTally {
public:
    explicit RelationTally(RelationLimits limits = {});
    ~RelationTally();
    RelationTally(const RelationTally&) = delete;
    RelationTally& operator=(const RelationTally&) = delete;

    // `elements`: at most 20 positive values whose total fits in a Sum. Equals
    // MergeTally::count, except that under Listing::accepted_only an attempt whose sums are
    // all distinct gives {1, {}}.
    Answer count(std::span<const std::uint32_t> elements, Listing listing = Listing::full);

    TallyRoute last_route() const { return route_; }

private:
    struct Relation {
        std::uint32_t plus;  // elements taken by a subset that moves along the relation
        std::uint32_t minus; // elements it leaves out
    };

    // A second-half pattern whose signed sum negated may be a kept first-half one's.
    struct Candidate {
        std::int32_t wanted;
        std::uint32_t pattern;
        std::uint32_t next; // the previous candidate with the same wanted value
    };

    bool find_relations(std::span<const std::uint32_t> elements, std::size_t first_half);
    Answer merge_fallback(std::span<const std::uint32_t> elements, TallyRoute why);

    // Those that passed a filter: some hundreds of a half's 3^10 patterns, so never initialised.
    std::unique_ptr<std::uint32_t[]> passed_patterns_;
    // About 30,000 kept patterns in 2^21 bits let 1.4 % of the misses through; the candidates,
    // some thousand, are as sparse in 2^16 bits. The second filter hashes independently of the
    // first, which every candidate has passed.
    HashFilter<21, 0x9E3779B1U> first_filter_;
    std::vector<Candidate> candidates_;
    std::vector<std::int32_t> slot_values_;
    std::vector<std::uint32_t> slot_heads_;
    HashFilter<16, 0x85EBCA6BU> candidate_filter_; // its hash also places the candidates
    std::vector<Relation> relations_;
    std::vector<Sum> listing_;
    std::vector<Sum> merged_;
    std::unique_ptr<MergeTally> merge_tally_; // made on the first fallback only
    RelationLimits limits_;
    TallyRoute route_ = TallyRoute::relations;
};

} // namespace cases
