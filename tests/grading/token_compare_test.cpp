// The token comparer: what judges accept by default, where a mismatch is reported, and that the
// output is judged the same however it is cut into chunks.
#include "grading/token_compare.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

std::string compare_whole(std::string_view expected, std::string_view output) {
    TokenComparer comparer(expected);
    comparer.feed(output);
    const auto mismatch = comparer.finish();
    return mismatch ? mismatch->description() : "accepted";
}

struct Comparison {
    const char* name;
    std::string expected;
    std::string output;
    std::string result; // "accepted" or the mismatch
};

void PrintTo(const Comparison& row, std::ostream* out) {
    *out << row.name;
}

class TokenCompare : public ::testing::TestWithParam<Comparison> {};

TEST_P(TokenCompare, JudgesTheOutput) {
    const Comparison& row = GetParam();
    EXPECT_EQ(compare_whole(row.expected, row.output), row.result);
}

// A token straddling chunk ends is judged as if it came whole.
TEST_P(TokenCompare, ByteByByteFeedingChangesNothing) {
    const Comparison& row = GetParam();
    TokenComparer comparer(row.expected);
    for (const char byte : row.output) {
        comparer.feed(std::string_view(&byte, 1));
    }
    const auto mismatch = comparer.finish();
    EXPECT_EQ(mismatch ? mismatch->description() : "accepted", row.result);
}

const std::string answer = "2\n3 ";

INSTANTIATE_TEST_SUITE_P(
    Outputs, TokenCompare,
    ::testing::Values(
        Comparison{"Exact", answer, answer, "accepted"},
        Comparison{"NoTrailingSpace", answer, "2\n3", "accepted"},
        Comparison{"TrailingLineEnd", answer, "2\n3 \n", "accepted"},
        Comparison{"CrlfTabsAndBlankLines", answer, "\r\n 2\r\n\t\v\f3\r\n\r\n", "accepted"},
        Comparison{"OneLine", answer, "2 3", "accepted"},
        Comparison{"DifferentToken", "4\n1203 1207 9 ", "4\n1203 9\n1203",
                   "line 2, token 2: '9', expected '1207'"},
        Comparison{"PositionCountsOutputLines", "1 2 3 ", "1\n\n2 4",
                   "line 3, token 2: '4', expected '3'"},
        Comparison{"DiffersInItsLastByte", "2\n1207 ", "2\n1203",
                   "line 2, token 1: '1203', expected '1207'"},
        Comparison{"TokensAreText", "2\n3 ", "2\n03", "line 2, token 1: '03', expected '3'"},
        Comparison{"PrefixOfExpected", "2\n1207 ", "2\n120", "line 2, token 1: '120', expected '1207'"},
        Comparison{"LongerThanExpected", "2\n1207 ", "2\n12070",
                   "line 2, token 1: '12070', expected '1207'"},
        Comparison{"OutputEndsEarly", "2\n3 4 ", "2\n3\n",
                   "line 3, token 1: the output ends, expected '4'"},
        Comparison{"NoOutput", answer, "", "line 1, token 1: the output ends, expected '2'"},
        Comparison{"OnlyWhitespace", answer, " \n\t",
                   "line 2, token 1: the output ends, expected '2'"},
        Comparison{"ExtraToken", answer, "2\n3 5",
                   "line 2, token 2: '5', expected the end of the output"},
        Comparison{"BinaryBytesEscaped", answer, std::string("2\n\0\xff\\", 5),
                   "line 2, token 1: '\\x00\\xFF\\x5C', expected '3'"},
        Comparison{"LongTokenShortened", answer, "2\n" + std::string(100, '3'),
                   "line 2, token 1: '" + std::string(40, '3') + "...', expected '3'"},
        Comparison{"StrayPunctuationShows", "1\n262839761 ", "1\n262839761,",
                   "line 2, token 1: '262839761,', expected '262839761'"},
        Comparison{"LongExpectedShortened", "1\n" + std::string(50, '7') + " ", "1\n7",
                   "line 2, token 1: '7', expected '" + std::string(40, '7') + "...'"},
        Comparison{"LaterTokenAfterLongRight", "1 " + std::string(50, '7') + " 8 ",
                   "1 " + std::string(50, '7') + " 9", "line 1, token 3: '9', expected '8'"}),
    [](const ::testing::TestParamInfo<Comparison>& info) { return std::string(info.param.name); });

// One endless token on one endless line: the comparer decides as soon as it can show the token,
// so the grader stops reading and keeps nothing of the rest.
TEST(TokenCompareStreaming, DecidesEarlyOnAnEndlessWrongToken) {
    TokenComparer comparer("2\n3 ");
    comparer.feed("2\n");
    const std::string chunk(TokenComparer::shown_token_bytes, '3');
    comparer.feed(chunk);
    EXPECT_FALSE(comparer.decided()); // 40 threes still fit in the shown prefix
    comparer.feed("3");
    EXPECT_TRUE(comparer.decided());
    comparer.feed("\n\n9"); // ignored once decided: the position stays on the wrong token
    EXPECT_EQ(comparer.finish()->description(),
              "line 2, token 1: '" + std::string(40, '3') + "...', expected '3'");
}

TEST(TokenCompareStreaming, AcceptsALongAnswerFedInOddChunks) {
    std::string expected = "1\n";
    for (int sum = 0; sum < 100000; ++sum) {
        expected += std::to_string(sum) + ' ';
    }
    TokenComparer comparer(expected);
    for (std::size_t offset = 0; offset < expected.size(); offset += 4093) {
        comparer.feed(std::string_view(expected).substr(offset, 4093));
    }
    EXPECT_FALSE(comparer.finish().has_value());
}

} // namespace
} // namespace cases
