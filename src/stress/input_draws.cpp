#include "stress/input_draws.hpp"

#include "case_files/case_format.hpp"
#include "generator/elements.hpp"

namespace cases {

namespace {

enum class DrawKind { tiny_range, small_range, large, all_sums_distinct, as_generated };
constexpr std::uint64_t kind_count = 5;

// gen-cases' draws run from 0 to 32767.
constexpr std::uint64_t generator_draw_bound = 32768;

} // namespace

InputDraws::InputDraws(std::uint64_t seed) : engine_(seed) {}

std::uint64_t InputDraws::below(std::uint64_t bound) {
    // The remainder leans towards small values by less than bound / 2^64: nothing a fault cares
    // about, and unlike the standard distributions it is the same everywhere.
    return engine_() % bound;
}

std::size_t InputDraws::element_count() {
    // Half of them up to 6, where a fault is easiest to read; a quarter at the judge's 20.
    switch (below(4)) {
    case 0:
    case 1:
        return 1 + static_cast<std::size_t>(below(6));
    case 2:
        return 1 + static_cast<std::size_t>(below(max_element_count));
    default:
        return max_element_count;
    }
}

std::vector<std::uint32_t> InputDraws::all_sums_distinct(std::size_t count) {
    // Each element above the sum of those before it gives every subset its own sum. A step of at
    // most 95 keeps twenty of them below the element limit: the total stays under 2^20 * 95.
    const std::uint64_t step = 1 + below(95);
    std::vector<std::uint32_t> elements;
    std::uint64_t total = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint64_t element = total + 1 + below(step);
        elements.push_back(static_cast<std::uint32_t>(element));
        total += element;
    }
    // In a random order, so that a solution that sorts first is tried as much as one that does
    // not.
    for (std::size_t index = elements.size(); index > 1; --index) {
        std::swap(elements[index - 1], elements[below(index)]);
    }
    return elements;
}

std::vector<std::uint32_t> InputDraws::as_generated() {
    // Like gen-cases, an attempt whose sums are all distinct is drawn again: what is left is what
    // a judge's cases look like.
    for (;;) {
        std::vector<std::uint32_t> elements(generated_element_count);
        for (std::uint32_t& element : elements) {
            const auto first = static_cast<std::int32_t>(below(generator_draw_bound));
            const auto second = static_cast<std::int32_t>(below(generator_draw_bound));
            const auto third = static_cast<std::int32_t>(below(generator_draw_bound));
            element = element_from_draws(first, second, third);
        }
        if (tally_.count(elements, Listing::accepted_only).best_multiplicity > 1) {
            return elements;
        }
    }
}

std::vector<std::uint32_t> InputDraws::next() {
    const auto kind = static_cast<DrawKind>(below(kind_count));
    if (kind == DrawKind::as_generated) {
        return as_generated();
    }
    const std::size_t count = element_count();
    if (kind == DrawKind::all_sums_distinct) {
        return all_sums_distinct(count);
    }
    std::vector<std::uint32_t> elements(count);
    if (kind == DrawKind::large) {
        // Half of them at the very top, where sums outgrow narrow types first.
        for (std::uint32_t& element : elements) {
            element = static_cast<std::uint32_t>(below(2) == 0 ? max_element - below(16)
                                                               : 1 + below(max_element));
        }
        return elements;
    }
    const std::uint64_t top = kind == DrawKind::tiny_range ? 1 + below(4) : 1 + below(100);
    for (std::uint32_t& element : elements) {
        element = static_cast<std::uint32_t>(1 + below(top));
    }
    return elements;
}

} // namespace cases
