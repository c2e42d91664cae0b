/*
 * Supplies draws from a portable generator or from std::rand, and CASES_USE_HOST_RAND decides at
 * compile time which one make_default_draws returns.
 */
#include "generator/draw_source.hpp"

#include <cstdlib>

namespace cases {

std::int32_t LcgDraws::next() {
    state_ = state_ * 214013U + 2531011U; // wraps modulo 2^32, as the runtime's does
    // From state 1 the new state is 2745024, and its upper half gives 41 as the first draw.
    return static_cast<std::int32_t>((state_ >> 16) & 0x7FFFU);
}

std::int32_t HostRandDraws::next() {
    return std::rand();
}

#ifdef CASES_USE_HOST_RAND
std::unique_ptr<DrawSource> make_default_draws() {
    return std::make_unique<HostRandDraws>();
}

bool default_draws_are_portable() {
    return false;
}
#else
std::unique_ptr<DrawSource> make_default_draws() {
    return std::make_unique<LcgDraws>();
}

bool default_draws_are_portable() {
    return true;
}
#endif

} // namespace cases
