/*
 * Produces the source of a standalone validator by putting the project's own limits into a
 * template. The generated program reads all of standard input into one string, then walks it once
 * with a shared position, alternating between reading a number and expecting one exact separator.
 * The first mismatch ends it with a line and column, so later steps can rely on everything before
 * the position being valid.
 */
#include "packaging/input_validator.hpp"

#include "case_files/case_format.hpp"

namespace cases {

namespace {

// Standard C++17 and its library only, so that any judge's line builds it: the bounds are the
// two placeholders filled in below.
constexpr const char* validator_template = R"validator(// Input validator: exits 42 when standard input is one valid input, 43 with the reason on
// standard error otherwise. A valid input is the element count n, a line feed, the n elements
// separated by single spaces, and a final line feed; every number plain decimal, without sign or
// leading zero; 1 <= n <= @MOST_ELEMENTS@ and 1 <= element <= @LARGEST_ELEMENT@.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr unsigned long long most_elements = @MOST_ELEMENTS@;
constexpr unsigned long long largest_element = @LARGEST_ELEMENT@;

std::string text;
std::size_t at = 0;
std::size_t line = 1;
std::size_t line_start = 0;

[[noreturn]] void reject(const std::string& what) {
    std::fprintf(stderr, "line %zu, column %zu: %s\n", line, at - line_start + 1, what.c_str());
    std::exit(43);
}

std::string found() {
    if (at == text.size()) {
        return "the end of the input";
    }
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ') {
        return "a space";
    }
    if (c == '\n') {
        return "a line feed";
    }
    if (c > ' ' && c < 127) {
        return std::string("'") + static_cast<char>(c) + "'";
    }
    char code[8];
    std::snprintf(code, sizeof code, "0x%02x", c);
    return std::string("the byte ") + code;
}

bool digit_at(std::size_t position) {
    return position < text.size() && text[position] >= '0' && text[position] <= '9';
}

unsigned long long number(const std::string& what, unsigned long long least,
                          unsigned long long most) {
    if (!digit_at(at)) {
        reject(what + " expected, found " + found());
    }
    if (text[at] == '0' && digit_at(at + 1)) {
        reject(what + " has a leading zero");
    }
    unsigned long long value = 0;
    const std::size_t start = at;
    while (digit_at(at)) {
        value = value * 10 + static_cast<unsigned long long>(text[at] - '0');
        ++at;
        if (value > most) {
            at = start;
            reject(what + " is larger than " + std::to_string(most));
        }
    }
    if (value < least) {
        at = start;
        reject(what + " is " + std::to_string(value) + ", below " + std::to_string(least));
    }
    return value;
}

void expect(char wanted, const char* name) {
    if (at == text.size() || text[at] != wanted) {
        reject(std::string(name) + " expected, found " + found());
    }
    ++at;
    if (wanted == '\n') {
        ++line;
        line_start = at;
    }
}

} // namespace

int main() {
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) {
        text.append(chunk, got);
        if (text.size() > 4096) {
            reject("the input is longer than any valid one");
        }
    }
    if (std::ferror(stdin)) {
        reject("standard input cannot be read");
    }
    const unsigned long long count = number("the element count", 1, most_elements);
    expect('\n', "a line feed after the element count");
    for (unsigned long long index = 1; index <= count; ++index) {
        if (index > 1) {
            expect(' ', "a single space before the next element");
        }
        number("element " + std::to_string(index), 1, largest_element);
    }
    expect('\n', "a line feed after the last element");
    if (at != text.size()) {
        reject("the end of the input expected, found " + found());
    }
    return 42;
}
)validator";

// Replaces every occurrence, since each placeholder stands both in the template's opening comment
// and in the constant that enforces it. The placeholder must not be empty: an empty one would be
// found again without end.
void fill(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

} // namespace

std::string input_validator_source() {
    std::string source = validator_template;
    // The limits are inserted as plain decimal digits, which read well in the comment and are
    // valid C++ in the constant.
    fill(source, "@MOST_ELEMENTS@", std::to_string(max_element_count));
    fill(source, "@LARGEST_ELEMENT@", std::to_string(max_element));
    return source;
}

} // namespace cases
