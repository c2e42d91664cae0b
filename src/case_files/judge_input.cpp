/*
 * Reads a case's elements from a stream as tokens separated by whitespace and throws at the first
 * fault with its line and column. The cursor peeks at a byte, judges it and only then takes it, so
 * an unexpected byte is reported where it stands. The reader skips whitespace and saves the
 * position before parsing a number, since a value out of range is noticed only once its token is
 * consumed.
 */
#include "case_files/judge_input.hpp"

#include "case_files/case_format.hpp"
#include "case_files/text_position.hpp"
#include "failure.hpp"

#include <cstddef>
#include <cstdio>
#include <ios>
#include <string>
#include <system_error>

namespace cases {

namespace {

// Reads one byte at a time through the stream's buffer, knowing the line and column of each.
class JudgeCursor {
public:
    // Reads the buffer directly, so the stream must have one and must outlive the cursor; the
    // stream's state flags are not touched.
    JudgeCursor(std::string_view name, std::istream& input)
        : name_(name), buffer_(*input.rdbuf()) {}

    [[noreturn]] void fail(std::size_t line, std::size_t column, const std::string& what) const {
        fail_at(name_, {line, column}, what);
    }

    // Skips whitespace; false at the end of the input.
    bool next_token() {
        for (int next = buffer_.sgetc(); next != eof; next = buffer_.sgetc()) {
            if (!is_judge_whitespace(static_cast<char>(next))) {
                return true;
            }
            take();
        }
        return false;
    }

    // The token at the cursor as a number no larger than `largest` (larger ones saturate one
    // past it); `what` names it in messages.
    std::uint64_t number(const std::string& what, std::uint64_t largest) {
        // Moves nothing if the caller has just called next_token, so a position saved in between
        // stays right.
        if (!next_token()) {
            fail(line_, column_, "the input ends where " + what + " should be");
        }
        std::uint64_t value = 0;
        for (int next = buffer_.sgetc();
             next != eof && !is_judge_whitespace(static_cast<char>(next)); next = buffer_.sgetc()) {
            if (next < '0' || next > '9') {
                fail(line_, column_, "expected " + what + ", found " + describe(next));
            }
            // Growth stops at the first value above the limit: with a largest of 20, 250 ends as
            // 25, so such a result only tells that the number is too large. Later bytes must still
            // be digits, and leading zeros are accepted.
            value = value > largest ? value : value * 10 + static_cast<std::uint64_t>(next - '0');
            take();
        }
        return value;
    }

    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

    std::string describe_next() const { return describe(buffer_.sgetc()); }

private:
    static constexpr int eof = std::char_traits<char>::eof();

    static std::string describe(int next) {
        if (next >= 0x21 && next < 0x7F) {
            return std::string("'") + static_cast<char>(next) + "'";
        }
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(next) & 0xFFU);
        return std::string("byte ") + code;
    }

    // Only a line feed starts a new line and a carriage return counts as a column, so LF and CRLF
    // inputs give the same line numbers.
    void take() {
        if (buffer_.sbumpc() == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
    }

    std::string_view name_;
    std::streambuf& buffer_;
    std::size_t line_ = 1;
    std::size_t column_ = 1;
};

std::vector<std::uint32_t> read_elements(std::string_view name, std::istream& input) {
    JudgeCursor cursor(name, input);
    // The result can be ignored because number reports an early end itself.
    cursor.next_token();
    std::size_t line = cursor.line();
    std::size_t column = cursor.column();
    const std::uint64_t count = cursor.number("the element count", max_element_count);
    if (count == 0 || count > max_element_count) {
        cursor.fail(line, column,
                    "the element count is " +
                        (count > max_element_count
                             ? "larger than " + std::to_string(max_element_count)
                             : std::string("0")) +
                        ", expected 1 to " + std::to_string(max_element_count));
    }
    std::vector<std::uint32_t> elements;
    elements.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const std::string what = element_name(index, count);
        cursor.next_token();
        line = cursor.line();
        column = cursor.column();
        const std::uint64_t value = cursor.number(what, max_element);
        if (value == 0 || value > max_element) {
            cursor.fail(
                line, column,
                what + (value == 0 ? " is 0" : " is larger than " + std::to_string(max_element)) +
                    ", expected 1 to " + std::to_string(max_element));
        }
        elements.push_back(static_cast<std::uint32_t>(value));
    }
    // Whitespace at the end is accepted, but a further token, such as a fourth number after a
    // count of 3, is a fault.
    if (cursor.next_token()) {
        cursor.fail(cursor.line(), cursor.column(),
                    "expected the end of the input after " + element_name(count - 1, count) + ", found " +
                        cursor.describe_next());
    }
    return elements;
}

} // namespace

// An exception from the buffer gets as far as this handler because the cursor reads the buffer
// directly; the stream's own >> would catch it and set badbit instead.
std::vector<std::uint32_t> read_judge_input(std::string_view name, std::istream& input) {
    try {
        return read_elements(name, input);
    } catch (const std::ios_base::failure& failure) {
        // A file buffer that cannot read throws with the system's error as its code.
        throw Failure(std::string(name) + ": cannot read: " + failure.code().message());
    }
}

} // namespace cases
