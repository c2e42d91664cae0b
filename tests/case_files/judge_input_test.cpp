// The lenient reading of a case input: any whitespace between the numbers, and the first fault
// named with its line and column.
#include "case_files/judge_input.hpp"
#include "failure.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <ios>
#include <sstream>
#include <streambuf>
#include <system_error>

namespace cases {
namespace {

// Reads a text held in memory under the fixed name "input", which the refusals below expect in
// front of their message.
std::vector<std::uint32_t> read(const std::string& text) {
    std::istringstream input(text);
    return read_judge_input("input", input);
}

struct GoodInput {
    const char* name;
    std::string text;
    std::vector<std::uint32_t> elements;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name.
void PrintTo(const GoodInput& row, std::ostream* out) {
    *out << row.name;
}

class JudgeInputAccepts : public ::testing::TestWithParam<GoodInput> {};

TEST_P(JudgeInputAccepts, ReadsTheElements) {
    EXPECT_EQ(read(GetParam().text), GetParam().elements);
}

// These rows leave the strict layout. AnyWhitespace puts line ends, a tab, \v and \f around the
// numbers, and LeadingZeros reads 02 as the count 2 and 007 as the element 7. The lambda's names
// become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Inputs, JudgeInputAccepts,
    ::testing::Values(GoodInput{"CaseFileLf", "3\n1 2 3 ", {1, 2, 3}},
                      GoodInput{"CaseFileCrlf", "3\r\n1 2 3 ", {1, 2, 3}},
                      GoodInput{"OneLineNoSpaceAtEnd", "2 5 99999999", {5, 99999999}},
                      GoodInput{"AnyWhitespace", "\n\t 2\v\f7\r\n\r\n8\n\n", {7, 8}},
                      GoodInput{"LeadingZeros", "02 007 1", {7, 1}},
                      GoodInput{
                          "TwentyElements",
                          "20\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 ",
                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}),
    [](const ::testing::TestParamInfo<GoodInput>& info) { return std::string(info.param.name); });

struct BadInput {
    const char* name;
    std::string text;
    std::string message;
};

void PrintTo(const BadInput& row, std::ostream* out) {
    *out << row.name;
}

class JudgeInputRefuses : public ::testing::TestWithParam<BadInput> {};

// FAIL records its failure and returns rather than throwing, so the handler below does not swallow
// it.
TEST_P(JudgeInputRefuses, NamesWhatAndWhere) {
    try {
        read(GetParam().text);
        FAIL() << "accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "input: " + GetParam().message);
    }
}

// A number out of range is blamed at its first digit, a character that breaks a number where it
// stands: with "5", a tab and 1e3, that is the e at column 4. A tab is one column wide, and CR LF
// ends one line. BinaryByte gives its length, since a string built from the literal alone would
// stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Inputs, JudgeInputRefuses,
    ::testing::Values(
        BadInput{"Empty", "", "line 1, column 1: the input ends where the element count should be"},
        BadInput{"OnlyWhitespace", " \n  ",
                 "line 2, column 3: the input ends where the element count should be"},
        BadInput{"CountNotANumber", "x3\n",
                 "line 1, column 1: expected the element count, found 'x'"},
        BadInput{"NegativeCount", " -3", "line 1, column 2: expected the element count, found '-'"},
        BadInput{"CountZero", "0\n", "line 1, column 1: the element count is 0, expected 1 to 20"},
        BadInput{"CountAboveTwenty", "\n 21\n",
                 "line 2, column 2: the element count is larger than 20, expected 1 to 20"},
        BadInput{"HugeCount", "99999999999999999999999999",
                 "line 1, column 1: the element count is larger than 20, expected 1 to 20"},
        BadInput{"ElementZero", "2\n5 0 ",
                 "line 2, column 3: element 2 of 2 is 0, expected 1 to 99999999"},
        BadInput{
            "ElementTooLarge", "1\r\n100000000",
            "line 2, column 1: element 1 of 1 is larger than 99999999, expected 1 to 99999999"},
        BadInput{"ElementNotANumber", "2\n5\t1e3",
                 "line 2, column 4: expected element 2 of 2, found 'e'"},
        BadInput{"ElementWithSign", "1 +5", "line 1, column 3: expected element 1 of 1, found '+'"},
        BadInput{"BinaryByte", std::string("1 5\0", 4),
                 "line 1, column 4: expected element 1 of 1, found byte 0x00"},
        BadInput{"TooFew", "3\n1 2 ",
                 "line 2, column 5: the input ends where element 3 of 3 should be"},
        BadInput{
            "TooMany", "2\n1 2\n3\n",
            "line 3, column 1: expected the end of the input after element 2 of 2, found '3'"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// A buffer that fails as a file buffer does when its file cannot be read, after a few good bytes.
class FailingBuffer : public std::streambuf {
public:
    // Two bytes are ready, a valid count and a space, so the reader is already looking for element
    // 1 when the buffer next has to be filled.
    FailingBuffer() { setg(start_, start_, start_ + 2); }

protected:
    // Called once the two bytes are used up. An istream's own reading functions would turn this
    // exception into badbit and drop its code unless set to rethrow.
    int_type underflow() override {
        throw std::ios_base::failure("underflow", std::error_code(EISDIR, std::generic_category()));
    }

private:
    char start_[2] = {'2', ' '};
};

TEST(JudgeInput, AReadErrorIsAFailureWithItsReason) {
    FailingBuffer buffer;
    std::istream input(&buffer);
    try {
        read_judge_input("standard input", input);
        FAIL() << "accepted";
    } catch (const Failure& failure) {
        // Taking the error for the end of the input would report element 1 of 2 as absent instead.
        // The reason's words differ between systems, so they are asked of the category.
        EXPECT_EQ(failure.what(),
                  "standard input: cannot read: " + std::generic_category().message(EISDIR));
    }
}

} // namespace
} // namespace cases
