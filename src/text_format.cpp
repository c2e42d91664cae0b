/*
 * Builds a case file's text in one pass, writing each number's digits to a stack buffer and
 * appending them.
 */
#include "text_format.hpp"

#include <array>
#include <charconv>

namespace cases {

namespace {

void append_decimal(std::string& text, std::uint64_t value) {
    std::array<char, 20> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

} // namespace

std::string two_line_file(std::uint64_t head, std::span<const std::uint32_t> list) {
    std::string text;
    // Room for a 20-digit head and a two-byte line end, so the appends need not reallocate.
    text.reserve(24 + list.size() * 11); // a sum has at most 10 digits
    append_decimal(text, head);
    text += line_end;
    for (const std::uint32_t value : list) {
        append_decimal(text, value);
        text += ' ';
    }
    return text;
}

} // namespace cases
