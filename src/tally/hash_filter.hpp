// A one-bit-per-hash filter of 32-bit signed values, for the relation tally's meet in the middle.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cases {

// Multiplicative hashes take their top bits, which depend on every bit of the value.
inline std::uint32_t top_hash_bits(std::int32_t value, std::uint32_t multiplier, int bits) {
    return (static_cast<std::uint32_t>(value) * multiplier) >> (32 - bits);
}

// One bit per hash value: a probe that finds its bit clear misses for certain. Nearly all probes
// miss, and a filter answers them without the unpredictable walk of a hash table. The hash is a
// constant so that the loops around a probe keep it in the instruction stream.
template <int bits, std::uint32_t multiplier>
class HashFilter {
public:
    static constexpr std::uint32_t hash_multiplier = multiplier;

    // Empties the filter; call it before the first use. The words are allocated here, so that a
    // filter is zeroed once for each use and never before.
    void clear() {
        if (!words_) {
            words_ = std::make_unique_for_overwrite<std::uint64_t[]>(word_count);
        }
        std::fill_n(words_.get(), word_count, 0);
    }

    void insert(std::int32_t value) { insert_hash(static_cast<std::uint32_t>(value) * multiplier); }

    // `product`: the value times the multiplier, for callers that form it as a sum of products.
    void insert_hash(std::uint32_t product) {
        const std::uint32_t bit = product >> (32 - bits);
        words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    bool may_hold_hash(std::uint32_t product) const {
        const std::uint32_t bit = product >> (32 - bits);
        return (words_[bit / 64] >> (bit % 64) & 1) != 0;
    }

private:
    static constexpr std::size_t word_count = (std::size_t{1} << bits) / 64;
    std::unique_ptr<std::uint64_t[]> words_;
};

} // namespace cases
