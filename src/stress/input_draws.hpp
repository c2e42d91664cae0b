// The inputs that stress-solution tries, drawn so that they reach the faults real solutions have:
// small element counts often, tiny ranges full of equal elements and ties, elements near the top
// of their range, inputs whose subset sums are all distinct, and inputs as gen-cases draws them.
// The same seed gives the same inputs with every compiler and standard library: the engine's
// sequence is fixed by the standard, and every mapping of its numbers to a range is our own.
#pragma once

#include "tally/relation_tally.hpp"

#include <cstdint>
#include <random>
#include <vector>

namespace cases {

class InputDraws {
public:
    explicit InputDraws(std::uint64_t seed);

    // The elements of the next input: 1 to 20 of them, each from 1 to 99999999.
    std::vector<std::uint32_t> next();

private:
    std::uint64_t below(std::uint64_t bound); // from 0 to bound - 1
    std::size_t element_count();              // from 1 to 20
    std::vector<std::uint32_t> all_sums_distinct(std::size_t count);
    std::vector<std::uint32_t> as_generated();

    std::mt19937_64 engine_;
    RelationTally tally_; // tells which attempts gen-cases would keep
};

} // namespace cases
