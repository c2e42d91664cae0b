/*
 * Turns the texts of the two limit options into values and back, and words their refusals. The
 * parsers only say that a value is refused; the refusal functions look at the text again to name
 * the rule. Times are held in whole microseconds, so no floating point rounds them.
 */
#include "command_line/limit_options.hpp"

#include "command_line/option_scan.hpp"

#include <charconv>

namespace cases {

std::optional<std::chrono::microseconds> parse_seconds(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
    // ".5" and "1." are refused, while "2" passes: its fraction is empty only because there is no
    // point.
    if (whole.empty() || fraction.size() > 6 ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    // Padded on the right, the digits count microseconds: "1.25" gives 1 and "250000", together
    // 1250000.
    fraction.resize(6, '0');
    long long seconds = 0;
    long long micros = 0;
    const auto parsed_whole = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    const auto parsed_fraction =
        std::from_chars(fraction.data(), fraction.data() + fraction.size(), micros);
    // Bounding the seconds here keeps the multiplication below from overflowing.
    if (parsed_whole.ec != std::errc() || parsed_whole.ptr != whole.data() + whole.size() ||
        parsed_fraction.ec != std::errc() ||
        parsed_fraction.ptr != fraction.data() + fraction.size() || seconds < 0 || micros < 0 ||
        seconds > longest_time_limit.count() / 1'000'000) {
        return std::nullopt;
    }
    const std::chrono::microseconds limit(seconds * 1'000'000 + micros);
    // Catches what the parts alone let through: "0.0", and "3600.5", whose whole seconds are still
    // within the hour.
    if (limit <= std::chrono::microseconds(0) || limit > longest_time_limit) {
        return std::nullopt;
    }
    return limit;
}

std::optional<std::uint64_t> parse_mebibytes(std::string_view text) {
    return parse_count(text, 1, largest_memory_limit_mib);
}

std::string time_limit_refusal(std::string_view value) {
    // The rule of the form first, where the value broke it: "1." is no number above 0 to fix.
    const std::size_t point = value.find('.');
    std::string rule = "seconds above 0 up to " +
                       std::to_string(longest_time_limit.count() / 1'000'000);
    if (point != std::string_view::npos) {
        // Tested first, so "." is told of the digit missing before the point.
        if (point == 0) {
            rule = "a digit before the point";
        } else if (point + 1 == value.size()) {
            rule = "a digit after the point";
        } else if (value.size() - point - 1 > 6) {
            rule = "at most six decimals";
        }
    }
    return "--time-limit takes " + rule + ", not " + std::string(value);
}

std::string memory_limit_refusal(std::string_view value) {
    return "--memory-limit takes MiB from 1 to " + std::to_string(largest_memory_limit_mib) +
           ", not " + std::string(value);
}

std::string seconds_value_text(std::chrono::microseconds time) {
    std::string text = std::to_string(time.count() / 1'000'000);
    // Adding 1000000 and dropping the leading 1 keeps the zeros in front: 1050000 microseconds
    // leave "050000", trimmed to "05", so the text is "1.05".
    std::string fraction = std::to_string(1'000'000 + time.count() % 1'000'000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    return fraction.empty() ? text : text + "." + fraction;
}

} // namespace cases
