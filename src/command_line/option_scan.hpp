// The command lines of the programs read one way: options first, each that takes a value followed
// by it or joined to it by "=" (--cases=FOLDER), "--" or the first word that is no option ending
// them, and --help, -h and --version answered before anything else is judged. An unknown option
// is named with the one it most likely stands for.
#pragma once

#include "command_line/limit_options.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cases {

struct ScannedCommandLine {
    enum class Ask { run, help, version };
    Ask ask = Ask::run;
    std::map<std::string, std::string, std::less<>> values; // by option, the last one given
    // Every valued option with its value, in the order given: the options that may repeat.
    std::vector<std::pair<std::string, std::string>> given;
    std::vector<std::string> flags;                          // options without a value, as given
    std::vector<std::string> operands;                       // every word after the options
    std::optional<std::string> error;                        // a usage error's text
};

ScannedCommandLine scan_command_line(std::span<const std::string> words,
                                     std::span<const std::string_view> valued_options,
                                     std::span<const std::string_view> flag_options);

// A whole decimal number from `smallest` to `largest`, digits only, as an option's value.
std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t smallest,
                                         std::uint64_t largest);

// The names that every --env of `scanned` passes from the caller to the runs, in the order given;
// the usage error's text for a name that cannot be one (empty, or with "=").
std::optional<std::string> take_passed_environment(const ScannedCommandLine& scanned,
                                                   std::vector<std::string>& names);

// Takes --time-limit and --memory-limit from `scanned` into `limits`; the usage error's text if
// either value is refused.
std::optional<std::string> take_limits(const ScannedCommandLine& scanned, LimitOptions& limits);

} // namespace cases
