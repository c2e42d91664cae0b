#include "case_files/case_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace cases {

namespace {

std::size_t decimal_digits(std::uint64_t value) {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}

constexpr std::size_t longest_head = 20;
constexpr std::size_t longest_number = 10; // an element or a sum below 2^32

// `head` and the line end, then every number of `list` followed by one space, handed to `write`
// in pieces of a buffer on the stack. Each number is written in place into room for the
// longest: appending a million sums one by one took half of a run of solve-case on an input whose
// sums are all distinct.

void write_two_line_file(std::uint64_t head, std::span<const std::uint32_t> list,
                         const TextSink& write) {
    std::array<char, 1 << 16> buffer;
    char* const end = buffer.data() + buffer.size();
    char* out = std::to_chars(buffer.data(), buffer.data() + longest_head, head).ptr;
    out = std::copy(line_end.begin(), line_end.end(), out);
    for (const std::uint32_t value : list) {
        if (end - out <= static_cast<std::ptrdiff_t>(longest_number)) {
            write({buffer.data(), static_cast<std::size_t>(out - buffer.data())});
            out = buffer.data();
        }
        out = std::to_chars(out, out + longest_number, value).ptr;
        *out++ = ' ';
    }
    write({buffer.data(), static_cast<std::size_t>(out - buffer.data())});
}

std::string two_line_file(std::uint64_t head, std::span<const std::uint32_t> list) {
    std::string text;
    text.reserve(longest_head + line_end.size() + list.size() * (longest_number + 1));
    write_two_line_file(head, list, [&](std::string_view piece) { text += piece; });
    return text;
}

// The digits and the kind of a name ".DIGITS.in" or ".DIGITS.out" whose digits have no leading
// zero, of any length.
struct CaseFileNameParts {
    std::string_view digits;
    CaseFileKind kind;
};

std::optional<CaseFileNameParts> split_case_file_name(std::string_view name) {
    if (name.empty() || name.front() != '.') {
        return std::nullopt;
    }
    name.remove_prefix(1);
    const struct {
        std::string_view ending;
        CaseFileKind kind;
    } endings[] = {{".in", CaseFileKind::input}, {".out", CaseFileKind::answer}};
    for (const auto& [ending, kind] : endings) {
        if (!name.ends_with(ending)) {
            continue;
        }
        const std::string_view digits = name.substr(0, name.size() - ending.size());
        const bool decimal =
            !digits.empty() && digits.front() != '0' &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (decimal) {
            return CaseFileNameParts{digits, kind};
        }
    }
    return std::nullopt;
}

// max_case_number has nine digits, so a number of up to nine fits and one of more is too large.
constexpr std::size_t most_case_number_digits = 9;

} // namespace

std::string input_file_name(int case_number) {
    return "." + std::to_string(case_number) + ".in";
}

std::string answer_file_name(int case_number) {
    return "." + std::to_string(case_number) + ".out";
}

std::string answer_writing_command(int case_number) {
    return "solve-case < " + input_file_name(case_number) + " > " + answer_file_name(case_number);
}

std::optional<CaseFileName> parse_case_file_name(std::string_view name) {
    const auto parts = split_case_file_name(name);
    if (!parts || parts->digits.size() > most_case_number_digits) {
        return std::nullopt;
    }
    int number = 0;
    for (const char digit : parts->digits) {
        number = number * 10 + (digit - '0');
    }
    return CaseFileName{number, parts->kind};
}

bool is_oversized_case_file_name(std::string_view name) {
    const auto parts = split_case_file_name(name);
    return parts && parts->digits.size() > most_case_number_digits;
}

bool looks_like_case_file_name(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    std::string_view rest = lower;
    if (rest.starts_with('.')) {
        rest.remove_prefix(1);
    }
    for (const std::string_view ending : {".in", ".out"}) {
        if (rest.ends_with(ending)) {
            const std::string_view digits = rest.substr(0, rest.size() - ending.size());
            return !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                  [](char c) { return c >= '0' && c <= '9'; });
        }
    }
    return false;
}

bool is_generated_case(int case_number) {
    return case_number >= generated_first_case && case_number <= generated_last_case;
}

CaseRules rules_of_case(int case_number) {
    if (is_generated_case(case_number)) {
        return {generated_element_count, generated_element_count,
                least_generated_best_multiplicity};
    }
    return {1, max_element_count, 1};
}

std::size_t max_input_file_size(const CaseRules& rules) {
    return decimal_digits(rules.most_elements) + 2 +
           rules.most_elements * (decimal_digits(max_element) + 1);
}

std::size_t max_answer_file_size(const CaseRules& rules, std::size_t element_count) {
    // Every best sum takes at least least_best_multiplicity of the 2^n subsets.
    const std::uint64_t subsets = std::uint64_t{1} << element_count;
    const std::uint64_t most_sums = subsets / rules.least_best_multiplicity;
    return decimal_digits(subsets) + 2 +
           most_sums * (decimal_digits(std::uint64_t{max_element} * element_count) + 1);
}

std::string input_file_text(std::span<const std::uint32_t> elements) {
    return two_line_file(elements.size(), elements);
}

std::string answer_file_text(const Answer& answer) {
    return two_line_file(answer.best_multiplicity, answer.best_sums);
}

void write_answer_file_text(const Answer& answer, const TextSink& write) {
    write_two_line_file(answer.best_multiplicity, answer.best_sums, write);
}

std::string element_name(std::size_t index, std::size_t count) {
    return "element " + std::to_string(index + 1) + " of " + std::to_string(count);
}

} // namespace cases
