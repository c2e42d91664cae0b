#include "case_files/case_reader.hpp"

#include "failure.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cases {

namespace {

// Walks a file's text byte by byte, knowing the line and column of every byte.
class Cursor {
public:
    Cursor(std::string_view name, std::string_view text) : name_(name), text_(text) {}

    [[noreturn]] void fail(const std::string& what) const { fail_at(line_, column_, what); }

    [[noreturn]] void fail_at(std::size_t line, std::size_t column, const std::string& what) const {
        cases::fail_at(name_, {line, column}, what);
    }

    bool at_end() const { return offset_ == text_.size(); }
    bool at_digit() const { return !at_end() && is_digit(text_[offset_]); }
    std::size_t column() const { return column_; }

    // A number in plain decimal, no larger than `largest`; `what` names it in messages.
    std::uint64_t number(const std::string& what, std::uint64_t largest) {
        if (!at_digit()) {
            fail(at_end() ? "the file ends where " + what + " should be"
                          : "expected " + what + ", found " + describe_next());
        }
        const std::size_t start = column_;
        if (text_[offset_] == '0' && offset_ + 1 < text_.size() && is_digit(text_[offset_ + 1])) {
            fail("leading zero in " + what);
        }
        std::uint64_t value = 0;
        while (at_digit()) {
            if (value <= largest) { // saturates instead of overflowing on absurd lengths
                value = value * 10 + static_cast<std::uint64_t>(text_[offset_] - '0');
            }
            advance();
        }
        if (value > largest) {
            fail_at(line_, start, what + " is larger than " + std::to_string(largest));
        }
        return value;
    }

    void space_after(const std::string& what) {
        if (at_end() || text_[offset_] != ' ') {
            fail(at_end() ? "the file ends where the space after " + what + " should be"
                          : "expected a space after " + what + ", found " + describe_next());
        }
        advance();
    }

    // LF, or CR LF.
    void line_end_after(const std::string& what) {
        if (!at_end() && text_[offset_] == '\r') {
            if (offset_ + 1 < text_.size() && text_[offset_ + 1] == '\n') {
                ++offset_;
            } else {
                fail("carriage return without a line feed after " + what);
            }
        }
        if (at_end() || text_[offset_] != '\n') {
            fail(at_end() ? "the file ends where the line end after " + what + " should be"
                          : "expected a line end after " + what + ", found " + describe_next());
        }
        ++offset_;
        ++line_;
        column_ = 1;
    }

    void end_after(const std::string& what) {
        if (!at_end()) {
            fail("expected the end of the file after " + what + ", found " + describe_next());
        }
    }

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
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", next);
        return std::string("byte ") + code;
    }

private:
    static bool is_digit(char character) { return character >= '0' && character <= '9'; }

    void advance() {
        ++offset_;
        ++column_;
    }

    std::string_view name_;
    std::string_view text_;
    std::size_t offset_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 1;
};

std::string element_name(std::size_t index) {
    return "element " + std::to_string(index + 1) + " of " +
           std::to_string(generated_element_count);
}

} // namespace

std::vector<std::uint32_t> read_input_file(std::string_view name, std::string_view text) {
    Cursor cursor(name, text);
    const std::size_t count_column = cursor.column();
    const std::uint64_t count = cursor.number("the element count", 1'000'000);
    if (count != generated_element_count) {
        cursor.fail_at(1, count_column,
                       "the element count is " + std::to_string(count) + ", expected " +
                           std::to_string(generated_element_count));
    }
    cursor.line_end_after("the element count");
    std::vector<std::uint32_t> elements(generated_element_count);
    for (std::size_t index = 0; index < generated_element_count; ++index) {
        const std::string what = element_name(index);
        const std::size_t column = cursor.column();
        const std::uint64_t value = cursor.number(what, max_element);
        if (value == 0) {
            cursor.fail_at(2, column, what + " is 0, expected 1 to " + std::to_string(max_element));
        }
        elements[index] = static_cast<std::uint32_t>(value);
        cursor.space_after(what);
    }
    cursor.end_after(element_name(generated_element_count - 1));
    return elements;
}

AnswerFile read_answer_file(std::string_view name, std::string_view text) {
    Cursor cursor(name, text);
    AnswerFile answer;
    const std::uint64_t best = cursor.number("the best multiplicity", max_best_multiplicity);
    if (best == 0) {
        cursor.fail_at(1, 1, "the best multiplicity is 0, expected a positive number");
    }
    answer.best_multiplicity = static_cast<std::uint32_t>(best);
    cursor.line_end_after("the best multiplicity");
    do {
        if (answer.sums.size() == max_best_multiplicity) {
            cursor.fail("more than " + std::to_string(max_best_multiplicity) + " sums");
        }
        const std::size_t column = cursor.column();
        const Sum sum = static_cast<Sum>(cursor.number("a sum", max_sum));
        if (!answer.sums.empty() && sum <= answer.sums.back()) {
            cursor.fail_at(2, column,
                           "sums out of order (" + std::to_string(sum) + " after " +
                               std::to_string(answer.sums.back()) + ")");
        }
        answer.sums.push_back(sum);
        cursor.space_after("a sum");
    } while (cursor.at_digit());
    cursor.end_after("the last sum");
    return answer;
}

void fail_at(std::string_view name, TextPosition position, const std::string& what) {
    throw Failure(std::string(name) + ": line " + std::to_string(position.line) + ", column " +
                  std::to_string(position.column) + ": " + what);
}

TextPosition position_of_sum(std::string_view text, std::size_t index) {
    const std::size_t second_line = text.find('\n') + 1;
    std::size_t column = 1;
    std::size_t offset = second_line;
    for (std::size_t passed = 0; passed < index && offset < text.size(); ++passed) {
        const std::size_t space = text.find(' ', offset);
        column += space + 1 - offset;
        offset = space + 1;
    }
    return {2, column};
}

std::string load_case_file(const std::filesystem::path& path, std::string_view name,
                           std::size_t size_limit) {
    const std::string prefix = std::string(name) + ": ";
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        throw Failure(prefix + "cannot read: " + error.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw Failure(prefix + "not a regular file");
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(path.string().c_str(), "rb"), &std::fclose);
    if (!file) {
        throw Failure(prefix + "cannot read: " + std::strerror(errno));
    }
    // Reading stops one byte past the limit, whatever size the file claims or grows to.
    std::string content;
    char chunk[1 << 16];
    std::size_t read = 0;
    do {
        read = std::fread(chunk, 1, sizeof chunk, file.get());
        content.append(chunk, read);
        if (content.size() > size_limit) {
            throw Failure(prefix + "larger than any valid case file (" +
                          std::to_string(size_limit) + " bytes)");
        }
    } while (read == sizeof chunk);
    if (std::ferror(file.get())) {
        throw Failure(prefix + "cannot read: " + std::strerror(errno));
    }
    return content;
}

} // namespace cases
