#include "case_files/case_format.hpp"

#include <array>
#include <charconv>

namespace cases {

namespace {

void append_decimal(std::string& text, std::uint64_t value) {
    std::array<char, 20> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

std::size_t decimal_digits(std::uint64_t value) {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}

// `head` and the line end, then every number of `list` followed by one space.
std::string two_line_file(std::uint64_t head, std::span<const std::uint32_t> list) {
    std::string text;
    text.reserve(24 + list.size() * 11); // a sum has at most 10 digits
    append_decimal(text, head);
    text += line_end;
    for (const std::uint32_t value : list) {
        append_decimal(text, value);
        text += ' ';
    }
    return text;
}

// The case number of a name between its leading dot and its ending, if it is one.
std::optional<int> case_number_of(std::string_view digits) {
    constexpr std::size_t most_digits = 9; // keeps the number inside an int
    if (digits.empty() || digits.size() > most_digits || digits.front() == '0') {
        return std::nullopt;
    }
    int number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        number = number * 10 + (digit - '0');
    }
    return number;
}

} // namespace

std::string input_file_name(int case_number) {
    return "." + std::to_string(case_number) + ".in";
}

std::string answer_file_name(int case_number) {
    return "." + std::to_string(case_number) + ".out";
}

std::optional<CaseFileName> parse_case_file_name(std::string_view name) {
    if (name.empty() || name.front() != '.') {
        return std::nullopt;
    }
    name.remove_prefix(1);
    const struct {
        std::string_view ending;
        CaseFileKind kind;
    } endings[] = {{".in", CaseFileKind::input}, {".out", CaseFileKind::answer}};
    for (const auto& [ending, kind] : endings) {
        if (name.size() > ending.size() && name.ends_with(ending)) {
            if (const auto number = case_number_of(name.substr(0, name.size() - ending.size()))) {
                return CaseFileName{*number, kind};
            }
        }
    }
    return std::nullopt;
}

bool is_generated_case(int case_number) {
    return case_number >= generated_first_case && case_number <= generated_last_case;
}

CaseRules rules_of_case(int case_number) {
    if (is_generated_case(case_number)) {
        return {generated_element_count, generated_element_count, 2};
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

} // namespace cases
