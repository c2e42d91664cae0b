// The values of the limit options that grade-solution and export-package share: a time limit in
// seconds and a memory limit in MiB, each with its range, parsed and rendered one way.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cases {

inline constexpr std::chrono::microseconds longest_time_limit = std::chrono::hours(1);
inline constexpr std::uint64_t largest_memory_limit_mib = std::uint64_t{1} << 20;

// The limits as the options give them, with their defaults: the part of the settings of
// grade-solution, stress-solution and export-package that each takes from the same options.
struct LimitOptions {
    std::chrono::microseconds time_limit = std::chrono::seconds(2);
    std::uint64_t memory_limit_mib = 256;
};

// "2", "0.3", "1.25": seconds above 0 up to longest_time_limit, with at most six decimals.
std::optional<std::chrono::microseconds> parse_seconds(std::string_view text);

// 1 to largest_memory_limit_mib.
std::optional<std::uint64_t> parse_mebibytes(std::string_view text);

// What the usage errors of both options say about a refused value: the rule it breaks.
std::string time_limit_refusal(std::string_view value);
std::string memory_limit_refusal(std::string_view value);

// The seconds as given, without trailing zeros: "2", "0.5", "1.25".
std::string seconds_value_text(std::chrono::microseconds time);

} // namespace cases
