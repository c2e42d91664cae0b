#include "generator/draw_source.hpp"

#include <cstdlib>

namespace cases {

std::int32_t LcgDraws::next() {
    state_ = state_ * 214013U + 2531011U; // wraps modulo 2^32, as the runtime's does
    return static_cast<std::int32_t>((state_ >> 16) & 0x7FFFU);
}

std::int32_t HostRandDraws::next() {
    return std::rand();
}

std::unique_ptr<DrawSource> make_default_draws() {
#ifdef CASES_USE_HOST_RAND
    return std::make_unique<HostRandDraws>();
#else
    return std::make_unique<LcgDraws>();
#endif
}

} // namespace cases
