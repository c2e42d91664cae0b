// The shared shape of every case file: plain decimal numbers, each followed by one space, and
// the line end of the platform's text mode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cases {

#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif

// A file of two lines: `head` and the line end, then every number of `list` followed by one
// space, with no line end after the last one.
std::string two_line_file(std::uint64_t head, std::span<const std::uint32_t> list);

} // namespace cases
