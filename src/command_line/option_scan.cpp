#include "command_line/option_scan.hpp"

#include "command_line/limit_options.hpp"

#include <algorithm>
#include <charconv>

namespace cases {

ScannedCommandLine scan_command_line(std::span<const std::string> words,
                                     std::span<const std::string_view> valued_options,
                                     std::span<const std::string_view> flag_options) {
    ScannedCommandLine scanned;
    const auto among = [](std::span<const std::string_view> options, std::string_view word) {
        return std::find(options.begin(), options.end(), word) != options.end();
    };
    std::size_t index = 0;
    for (; index < words.size(); ++index) {
        const std::string_view word = words[index];
        if (word == "--") {
            ++index;
            break;
        }
        if (word == "--help" || word == "-h") {
            scanned.ask = ScannedCommandLine::Ask::help;
            return scanned;
        }
        if (word == "--version") {
            scanned.ask = ScannedCommandLine::Ask::version;
            return scanned;
        }
        if (among(valued_options, word)) {
            if (index + 1 == words.size()) {
                scanned.error = std::string(word) + " needs a value";
                return scanned;
            }
            scanned.values.insert_or_assign(std::string(word), words[++index]);
            scanned.given.emplace_back(std::string(word), words[index]);
        } else if (among(flag_options, word)) {
            scanned.flags.emplace_back(word);
        } else if (word.size() > 1 && word.front() == '-') {
            scanned.error = "unknown option " + std::string(word);
            return scanned;
        } else {
            break;
        }
    }
    scanned.operands.assign(words.begin() + static_cast<std::ptrdiff_t>(index), words.end());
    return scanned;
}

std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t smallest,
                                         std::uint64_t largest) {
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || value < smallest ||
        value > largest) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> take_limits(const ScannedCommandLine& scanned, LimitOptions& limits) {
    if (const auto time = scanned.values.find("--time-limit"); time != scanned.values.end()) {
        const auto limit = parse_seconds(time->second);
        if (!limit) {
            return time_limit_refusal(time->second);
        }
        limits.time_limit = *limit;
    }
    if (const auto memory = scanned.values.find("--memory-limit"); memory != scanned.values.end()) {
        const auto limit = parse_mebibytes(memory->second);
        if (!limit) {
            return memory_limit_refusal(memory->second);
        }
        limits.memory_limit_mib = *limit;
    }
    return std::nullopt;
}

} // namespace cases
