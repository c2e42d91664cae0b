// The 20 elements of a generated case, and how they are made from draws.
#pragma once

#include "case_files/case_format.hpp"
#include "generator/draw_source.hpp"

#include <array>
#include <cstdint>

namespace cases {

using Elements = std::array<std::uint32_t, generated_element_count>;

// One element from three successive draws: their combination in wrapping signed 32-bit
// arithmetic, reduced below element_limit, made positive, and never 0.
std::uint32_t element_from_draws(std::int32_t first, std::int32_t second, std::int32_t third);

// The next 20 elements of the sequence, three draws each.
Elements draw_elements(DrawSource& draws);

} // namespace cases
