/*
 * Splits a command line into options, flags and operands, and turns option values into settings.
 * scan_command_line goes through the words once and stops at the first error or at a request for
 * help or the version; for an unknown option it asks nearest_option for a suggestion. The take_
 * functions then read the scanned result: the limits from `values`, where the last one given wins,
 * and the environment names from `given`, where repeats are kept.
 */
#include "command_line/option_scan.hpp"

#include "command_line/limit_options.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace cases {

namespace {

bool among(std::span<const std::string_view> options, std::string_view word) {
    return std::find(options.begin(), options.end(), word) != options.end();
}

// Edits (a letter added, dropped, changed, or two swapped) that turn `from` into `to`.
std::size_t edit_distance(std::string_view from, std::string_view to) {
    // edits[i][j] is the distance between the first i letters of `from` and the first j of `to`;
    // the extra row and column stand for the empty beginnings.
    std::vector<std::vector<std::size_t>> edits(from.size() + 1,
                                                std::vector<std::size_t>(to.size() + 1));
    for (std::size_t i = 0; i <= from.size(); ++i) {
        for (std::size_t j = 0; j <= to.size(); ++j) {
            if (i == 0 || j == 0) {
                // One side is empty here, so the other is added or dropped letter by letter.
                edits[i][j] = i + j;
                continue;
            }
            edits[i][j] = std::min({edits[i - 1][j] + 1, edits[i][j - 1] + 1,
                                    edits[i - 1][j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1)});
            // Two neighbours swapped cost one edit instead of two changes: "hlep" is 1 from
            // "help".
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
                edits[i][j] = std::min(edits[i][j], edits[i - 2][j - 2] + 1);
            }
        }
    }
    return edits[from.size()][to.size()];
}

// The option a misspelt or shortened `word` most likely stands for: the only one it begins, or
// the nearest within two edits that leave more than half of it as typed.
std::optional<std::string_view> nearest_option(std::string_view word,
                                               std::span<const std::string_view> options) {
    std::optional<std::string_view> begun;
    std::size_t begun_count = 0;
    std::optional<std::string_view> nearest;
    // One more than the two edits allowed, so the first match has to beat it.
    std::size_t nearest_edits = 3;
    // Counts the characters from the first one that is no dash. For a word of dashes alone the
    // search gives npos, which min turns into the word's size, leaving 0.
    const std::size_t typed = word.size() - std::min<std::size_t>(word.find_first_not_of('-'),
                                                                   word.size());
    for (const std::string_view option : options) {
        // A single letter is too little to tell what was begun.
        if (typed >= 2 && option.substr(0, word.size()) == word) {
            begun = option;
            ++begun_count;
        }
        const std::size_t edits = edit_distance(word, option);
        // "--hlp" is one edit from "--help" with three letters typed, and 2 < 3 lets it through;
        // with two letters typed, one edit is already too many. On equal distance the earlier
        // option stays.
        if (edits < nearest_edits && 2 * edits < typed) {
            nearest = option;
            nearest_edits = edits;
        }
    }
    // If several options begin with the word, none of them is preferred for that, and the distance
    // decides.
    return begun_count == 1 ? begun : nearest;
}

} // namespace

// Look at `ask` and `error` before using the rest: an early return leaves the values gathered so
// far and no operands.
ScannedCommandLine scan_command_line(std::span<const std::string> words,
                                     std::span<const std::string_view> valued_options,
                                     std::span<const std::string_view> flag_options) {
    ScannedCommandLine scanned;
    // Only sets the error; the caller still has to return. --help and --version are added because
    // the scan handles them itself and the option lists need not hold them.
    const auto unknown = [&](std::string_view option) {
        std::vector<std::string_view> known(valued_options.begin(), valued_options.end());
        known.insert(known.end(), flag_options.begin(), flag_options.end());
        known.insert(known.end(), {"--help", "--version"});
        scanned.error = "unknown option " + std::string(option);
        if (const auto meant = nearest_option(option, known)) {
            *scanned.error += "; did you mean " + std::string(*meant) + "?";
        }
    };
    // Declared outside the loop because the operands start wherever it stops.
    std::size_t index = 0;
    for (; index < words.size(); ++index) {
        const std::string_view word = words[index];
        if (word == "--") {
            // Steps over the "--" itself, so it does not become an operand.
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
        // Splits at the first "=", so the value may hold more of them: "--cases=a=b" gives "a=b".
        // "--cases=" gives an empty value, which is left to the option's own parser to judge.
        if (const std::size_t equals = word.find('=');
            word.starts_with("--") && equals != std::string_view::npos) {
            const std::string_view option = word.substr(0, equals);
            if (among(valued_options, option)) {
                const std::string value(word.substr(equals + 1));
                scanned.values.insert_or_assign(std::string(option), value);
                scanned.given.emplace_back(std::string(option), value);
                continue;
            }
            if (among(flag_options, option)) {
                scanned.error = std::string(option) + " takes no value";
            } else {
                unknown(option);
            }
            return scanned;
        }
        if (among(valued_options, word)) {
            if (index + 1 == words.size()) {
                scanned.error = std::string(word) + " needs a value";
                return scanned;
            }
            // The next word is taken as the value even if it starts with a dash. The index moves
            // on here, so the line below must come second to read the same word.
            scanned.values.insert_or_assign(std::string(word), words[++index]);
            scanned.given.emplace_back(std::string(word), words[index]);
        } else if (among(flag_options, word)) {
            scanned.flags.emplace_back(word);
        } else if (word.size() > 1 && word.front() == '-') {
            unknown(word);
            return scanned;
        } else {
            break;
        }
    }
    // After a line of options alone, index equals words.size() and the operands are empty.
    scanned.operands.assign(words.begin() + static_cast<std::ptrdiff_t>(index), words.end());
    return scanned;
}

std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t smallest,
                                         std::uint64_t largest) {
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign for an unsigned type and reports an error for empty or overflowing
    // text; the pointer test refuses leftovers such as the "x" of "12x".
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || value < smallest ||
        value > largest) {
        return std::nullopt;
    }
    return value;
}

// An option not given leaves its limit as the caller set it. If the memory limit is refused, the
// time limit may already have been stored.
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

std::optional<std::string> take_passed_environment(const ScannedCommandLine& scanned,
                                                   std::vector<std::string>& names) {
    // Goes through `given` and not `values`, which would hold only the last --env.
    for (const auto& [option, value] : scanned.given) {
        if (option != "--env") {
            continue;
        }
        // An empty value can come from "--env=". Names before a refused one have already been
        // appended to `names`.
        if (value.empty() || value.find('=') != std::string::npos) {
            return "--env takes the name of a variable to pass to the runs, not '" + value + "'";
        }
        names.push_back(value);
    }
    return std::nullopt;
}

} // namespace cases
