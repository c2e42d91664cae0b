#include "generator/elements.hpp"

namespace cases {

std::uint32_t element_from_draws(std::int32_t first, std::int32_t second, std::int32_t third) {
    // Unsigned arithmetic wraps modulo 2^32 without undefined behaviour, and converting back to
    // signed reads the same bits as the two's-complement value the sequence defines.
    const std::uint32_t wrapped = static_cast<std::uint32_t>(first) * 1'000'000U +
                                  static_cast<std::uint32_t>(second) * 1'000U +
                                  static_cast<std::uint32_t>(third);
    const std::int32_t combined = static_cast<std::int32_t>(wrapped);
    const std::int32_t remainder = combined % static_cast<std::int32_t>(element_limit);
    const std::int32_t magnitude = remainder < 0 ? -remainder : remainder;
    return magnitude == 0 ? 1U : static_cast<std::uint32_t>(magnitude);
}

Elements draw_elements(DrawSource& draws) {
    Elements elements{};
    for (std::uint32_t& element : elements) {
        // Separate statements keep the draws in order; arguments have no evaluation order.
        const std::int32_t first = draws.next();
        const std::int32_t second = draws.next();
        const std::int32_t third = draws.next();
        element = element_from_draws(first, second, third);
    }
    return elements;
}

} // namespace cases
