// The values of the limit options that grade-solution and stress-solution share: --time-limit in
// seconds and --memory-limit in MiB, each with the same range and the same words when refused.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cases {

inline constexpr std::chrono::microseconds longest_time_limit = std::chrono::hours(1);
inline constexpr std::uint64_t largest_memory_limit_mib = std::uint64_t{1} << 20;

// "2", "0.3", "1.25": seconds with at most six decimals, above 0 and at most an hour.
std::optional<std::chrono::microseconds> parse_seconds(std::string_view text);

// A whole number of MiB from 1 to largest_memory_limit_mib.
std::optional<std::uint64_t> parse_mebibytes(std::string_view text);

inline bool is_limit_option(std::string_view option) {
    return option == "--time-limit" || option == "--memory-limit";
}

// Sets the limit that `option`, one of the above, names from `value`. Returns the refusal of a
// value out of range, "--time-limit takes seconds above 0 up to 3600, not VALUE", or none.
std::optional<std::string> set_limit(std::string_view option, std::string_view value,
                                     std::chrono::microseconds& time_limit,
                                     std::uint64_t& memory_limit_mib);

} // namespace cases
