// The 20 elements of a case: how they are made from draws, and the input file that lists them.
#pragma once

#include "draw_source.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace cases {

inline constexpr std::size_t element_count = 20;
inline constexpr std::uint32_t element_limit = 100'000'000; // every element lies below it

using Elements = std::array<std::uint32_t, element_count>;

// One element from three successive draws: their combination in wrapping signed 32-bit
// arithmetic, reduced below element_limit, made positive, and never 0.
std::uint32_t element_from_draws(std::int32_t first, std::int32_t second, std::int32_t third);

// The next 20 elements of the sequence, three draws each.
Elements draw_elements(DrawSource& draws);

// The input file: the element count on the first line, the elements on the second.
std::string input_file_text(const Elements& elements);

} // namespace cases
