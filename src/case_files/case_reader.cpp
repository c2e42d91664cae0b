/*
 * Parses the text of an input or answer file, already held in memory, and throws at the first
 * fault with its line and column. The cursor only moves forward: the readers call its steps in the
 * order the file is laid out, and a step either consumes what it expects or throws, so later code
 * relies on what came before. Where a number is refused after it was consumed, the reader passes
 * the column it saved beforehand. The last function words the refusal of a file that is too large.
 */
#include "case_files/case_reader.hpp"

#include "failure.hpp"

#include <algorithm>

namespace cases {

namespace {

// The whole layout of each file, told with every fault in its spaces and line ends, so that a
// file made by hand is mended in one round rather than one rule a round.
constexpr std::string_view input_layout =
    "an input file is n and a line end (LF or CRLF), then every element followed by one space, "
    "with nothing after the last space";
constexpr std::string_view answer_layout =
    "an answer file is the best multiplicity and a line end (LF or CRLF), then every best sum "
    "followed by one space, with nothing after the last space";

// Walks a file's text byte by byte, knowing the line and column of every byte.
class Cursor {
public:
    // Keeps views only, so the name, the text and the layout must outlive the cursor.
    Cursor(std::string_view name, std::string_view text, std::string_view layout)
        : name_(name), text_(text), layout_(layout) {}

    [[noreturn]] void fail(const std::string& what) const { fail_at(line_, column_, what); }

    // A fault in the spaces and line ends between the numbers.
    [[noreturn]] void fail_layout(const std::string& what) const {
        fail(what + "; " + std::string(layout_));
    }

    [[noreturn]] void fail_at(std::size_t line, std::size_t column, const std::string& what) const {
        cases::fail_at(name_, {line, column}, what);
    }

    bool at_end() const { return offset_ == text_.size(); }
    bool at_digit() const { return !at_end() && is_digit(text_[offset_]); }
    std::size_t column() const { return column_; }

    // A number in plain decimal, no larger than `largest`; `what` names it in messages.
    std::uint64_t number(const std::string& what, std::uint64_t largest) {
        if (at_end()) {
            fail("the file ends where " + what + " should be");
        }
        if (at_separator()) {
            fail_layout("expected " + what + ", found " + describe_next());
        }
        if (!at_digit()) {
            fail("expected " + what + ", found " + describe_next());
        }
        const std::size_t start = column_;
        // A lone 0 passes, since the empty subset has the sum 0; a 0 followed by another digit, as
        // in 07, does not.
        if (text_[offset_] == '0' && offset_ + 1 < text_.size() && is_digit(text_[offset_ + 1])) {
            fail("leading zero in " + what);
        }
        // Locals, not the members: a store through the text's characters could alias them, so
        // a loop on the members would reload them at every digit of a 10 MB answer file.
        const char* const text = text_.data();
        std::size_t offset = offset_;
        std::uint64_t value = 0;
        // Digits past the limit are still consumed but no longer added: with a largest of
        // 99999999, 123456789012 stops at 123456789 while the cursor ends after the whole number.
        while (offset < text_.size() && is_digit(text[offset])) {
            if (value <= largest) { // saturates instead of overflowing on absurd lengths
                value = value * 10 + static_cast<std::uint64_t>(text[offset] - '0');
            }
            ++offset;
        }
        // Needs the old offset, so it comes before the next line. One addition is enough because
        // digits hold no line end.
        column_ += offset - offset_;
        offset_ = offset;
        if (value > largest) {
            fail_at(line_, start, what + " is larger than " + std::to_string(largest));
        }
        return value;
    }

    void space_after(const std::string& what) {
        if (at_end() || text_[offset_] != ' ') {
            fail_layout(at_end() ? "the file ends where the space after " + what + " should be"
                                 : "expected a space after " + what + ", found " + describe_next());
        }
        advance();
    }

    // LF, or CR LF.
    void line_end_after(const std::string& what) {
        if (!at_end() && text_[offset_] == '\r') {
            if (offset_ + 1 < text_.size() && text_[offset_ + 1] == '\n') {
                // The column can stay as it is: a line feed is certain to follow here, and it
                // resets the column below.
                ++offset_;
            } else {
                fail_layout("carriage return without a line feed after " + what);
            }
        }
        if (at_end() || text_[offset_] != '\n') {
            fail_layout(at_end()
                            ? "the file ends where the line end after " + what + " should be"
                            : "expected a line end after " + what + ", found " + describe_next());
        }
        ++offset_;
        ++line_;
        column_ = 1;
    }

    void end_after(const std::string& what) {
        if (!at_end()) {
            fail_layout("expected the end of the file after " + what + ", found " +
                        describe_next());
        }
    }

    // Reads the next byte, so callers must rule out the end of the text first. The unsigned copy
    // keeps both hex indexes within 0 to 15 for bytes from 0x80 up: 0xC3 gives 12 and 3.
    std::string describe_next() const {
        const unsigned char next = static_cast<unsigned char>(text_[offset_]);
        switch (next) {
        case ' ':
            return "a space";
        case '\n':
        case '\r':
            return "a line end";
        case '\t':
            return "a tab";
        default:
            break;
        }
        if (next >= 0x21 && next < 0x7F) {
            return std::string("'") + static_cast<char>(next) + "'";
        }
        constexpr std::string_view hex_digits = "0123456789ABCDEF";
        return std::string("byte 0x") + hex_digits[next >> 4] + hex_digits[next & 0xF];
    }

private:
    static bool is_digit(char character) { return character >= '0' && character <= '9'; }

    bool at_separator() const {
        const char next = text_[offset_];
        return next == ' ' || next == '\n' || next == '\r' || next == '\t';
    }

    void advance() {
        ++offset_;
        ++column_;
    }

    std::string_view name_;
    std::string_view text_;
    std::string_view layout_;
    // The offset counts from 0, line and column from 1. Columns count bytes, so a UTF-8 letter of
    // two bytes takes two.
    std::size_t offset_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 1;
};

std::string expected_count(const CaseRules& rules) {
    if (rules.fewest_elements == rules.most_elements) {
        return std::to_string(rules.most_elements);
    }
    return std::to_string(rules.fewest_elements) + " to " + std::to_string(rules.most_elements);
}

} // namespace

std::vector<std::uint32_t> read_input_file(std::string_view name, std::string_view text,
                                           const CaseRules& rules) {
    Cursor cursor(name, text, input_layout);
    const std::size_t count_column = cursor.column();
    // The limit lies far above the 20 elements a case may have, so a count such as 25 gets past
    // here and is refused below with the expected range.
    const std::uint64_t count = cursor.number("the element count", 1'000'000);
    if (count < rules.fewest_elements || count > rules.most_elements) {
        cursor.fail_at(1, count_column,
                       "the element count is " + std::to_string(count) + ", expected " +
                           expected_count(rules));
    }
    cursor.line_end_after("the element count");
    // The count has passed the rules by now, so a file cannot ask for a huge allocation.
    std::vector<std::uint32_t> elements(count);
    for (std::size_t index = 0; index < count; ++index) {
        const std::string what = element_name(index, count);
        const std::size_t column = cursor.column();
        const std::uint64_t value = cursor.number(what, max_element);
        if (value == 0) {
            cursor.fail_at(2, column, what + " is 0, expected 1 to " + std::to_string(max_element));
        }
        elements[index] = static_cast<std::uint32_t>(value);
        cursor.space_after(what);
    }
    // Naming the last element needs a count of at least 1, which rules_of_case demands for both
    // kinds of case.
    cursor.end_after(element_name(count - 1, count));
    return elements;
}

AnswerFile read_answer_file(std::string_view name, std::string_view text, const CaseRules& rules,
                            std::size_t element_count) {
    // The shift and the narrowing casts below rely on a small element count: 20 elements give
    // 1048576 subsets and a largest sum of 1999999980, and both fit in 32 bits.
    const std::uint64_t subsets = std::uint64_t{1} << element_count;
    Cursor cursor(name, text, answer_layout);
    AnswerFile file;
    Answer& answer = file.answer;
    const std::uint64_t best = cursor.number("the best multiplicity", subsets);
    // Zero must be refused before the division by it below, whatever the rules ask for.
    if (best == 0) {
        cursor.fail_at(1, 1, "the best multiplicity is 0, expected a positive number");
    }
    if (best < rules.least_best_multiplicity) {
        cursor.fail_at(1, 1,
                       "the best multiplicity is " + std::to_string(best) + ", expected at least " +
                           std::to_string(rules.least_best_multiplicity));
    }
    answer.best_multiplicity = static_cast<std::uint32_t>(best);
    cursor.line_end_after("the best multiplicity");
    // Each best sum is reached by `best` of the subsets.
    const std::uint64_t most_sums = subsets / best;
    const std::uint64_t largest_sum = std::uint64_t{max_element} * element_count;
    // Every sum takes at least two bytes, its digit and its space.
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(most_sums, text.size() / 2));
    // A short file cannot force a large reservation: 20 elements at multiplicity 1 allow 1048576
    // sums, but a text of 100 bytes reserves room for 50.
    answer.best_sums.reserve(room);
    file.sum_columns.reserve(room + 1);
    const std::string sum_name = "a sum"; // made once, not twice for each of a million sums
    // The body runs at least once, so a file that ends after its first line fails in number. Any
    // byte but a digit ends the loop and is left for end_after to report, such as a second space.
    do {
        // Tested before parsing, so the fault points at the first sum too many: 8 subsets at
        // multiplicity 3 allow 2 sums, and a third is refused.
        if (answer.best_sums.size() == most_sums) {
            cursor.fail("more than " + std::to_string(most_sums) + " sums, the most that " +
                        std::to_string(subsets) + " subsets allow at best multiplicity " +
                        std::to_string(best));
        }
        const std::size_t column = cursor.column();
        const Sum sum = static_cast<Sum>(cursor.number(sum_name, largest_sum));
        // Equal sums are refused too, so the list is strictly ascending and free of duplicates.
        if (!answer.best_sums.empty() && sum <= answer.best_sums.back()) {
            cursor.fail_at(2, column,
                           "sums out of order (" + std::to_string(sum) + " after " +
                               std::to_string(answer.best_sums.back()) + ")");
        }
        answer.best_sums.push_back(sum);
        file.sum_columns.push_back(static_cast<std::uint32_t>(column));
        cursor.space_after(sum_name);
    } while (cursor.at_digit());
    // For a second line "3 5 " the columns are 1, 3 and this final 5, so the next entry minus a
    // sum's own is its width with the space.
    file.sum_columns.push_back(static_cast<std::uint32_t>(cursor.column()));
    cursor.end_after("the last sum");
    return file;
}

void fail_too_large(std::string_view name, std::optional<std::uintmax_t> size,
                    std::size_t size_limit) {
    // Without a size, all that is known is that the limit was passed, and the message says just
    // that.
    const std::string size_text =
        size ? std::to_string(*size) : "more than " + std::to_string(size_limit);
    throw Failure(std::string(name) + ": " + size_text +
                  " bytes, larger than any valid file of its case (at most " +
                  std::to_string(size_limit) + " bytes)");
}

} // namespace cases
