#include "case_files/case_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace cases {
namespace {

TEST(CaseFileText, ListsTheHeadThenEveryNumberFollowedByASpace) {
    std::vector<std::uint32_t> elements(20, 7);
    elements.front() = 1;
    elements.back() = 99999999;
    EXPECT_EQ(input_file_text(elements),
              "20" + std::string(line_end) + "1 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 99999999 ");
    EXPECT_EQ(input_file_text(std::vector<std::uint32_t>{5}), "1" + std::string(line_end) + "5 ");
    EXPECT_EQ(answer_file_text({2, {6, 10, 11, 12, 16}}),
              "2" + std::string(line_end) + "6 10 11 12 16 ");
    EXPECT_EQ(answer_file_text({184756, {1999999980}}),
              "184756" + std::string(line_end) + "1999999980 ");
}

// A long answer comes in bounded pieces that join into the same text, whatever the numbers'
// lengths: the ten-digit ones fill a piece to its last byte.
TEST(CaseFileText, StreamsALongAnswerInBoundedPieces) {
    for (const Sum first : {Sum{0}, Sum{1'000'000'000}}) {
        Answer answer{1, {}};
        std::string expected = "1" + std::string(line_end);
        for (Sum sum = first; sum < first + 200'000; sum += 7) {
            answer.best_sums.push_back(sum);
            expected += std::to_string(sum) + ' ';
        }
        std::string joined;
        std::size_t largest_piece = 0;
        write_answer_file_text(answer, [&](std::string_view piece) {
            joined += piece;
            largest_piece = std::max(largest_piece, piece.size());
        });
        EXPECT_EQ(joined, expected);
        EXPECT_EQ(answer_file_text(answer), expected);
        EXPECT_LE(largest_piece, std::size_t{1} << 16);
    }
}

TEST(CaseFileName, ParsesOnlyPositiveDecimalCaseNumbers) {
    struct Row {
        std::string_view name;
        std::optional<int> case_number;
        CaseFileKind kind = CaseFileKind::input;
    };
    const Row table[] = {
        {".16.in", 16},
        {".30.out", 30, CaseFileKind::answer},
        {".1.in", 1},
        {".999999999.out", 999999999, CaseFileKind::answer},
        {".0.in", std::nullopt},
        {".016.in", std::nullopt},
        {".+16.in", std::nullopt},
        {".-1.in", std::nullopt},
        {".1000000000.in", std::nullopt},
        {"16.in", std::nullopt},
        {"..in", std::nullopt},
        {".16.in.1.0.tmp", std::nullopt},
        {".16.ans", std::nullopt},
        {".1a.out", std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const auto parsed = parse_case_file_name(row.name);
        ASSERT_EQ(parsed.has_value(), row.case_number.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->case_number, *row.case_number);
            EXPECT_EQ(parsed->kind, row.kind);
        }
    }
    for (const char* name : {".1000000000.in", ".12345678901234567890.out"}) {
        EXPECT_TRUE(is_oversized_case_file_name(name)) << name;
    }
    for (const char* name :
         {".999999999.in", ".01234567890.in", ".1234567890.ans", "1234567890.in"}) {
        EXPECT_FALSE(is_oversized_case_file_name(name)) << name;
    }
    // The names that readers say they ignore, and those they pass over without a word.
    for (const char* name :
         {"4.in", ".01.in", ".16.IN", "16.out", ".0.in", "007.Out", ".16.in", ".1234567890.out"}) {
        EXPECT_TRUE(looks_like_case_file_name(name)) << name;
    }
    for (const char* name : {"notes.txt", ".in", "..in", ".16.in.1.0.tmp", ".16.ans", ".1a.out",
                             "a4.in", ".16.in.bak", "..16.in", ".-1.in"}) {
        EXPECT_FALSE(looks_like_case_file_name(name)) << name;
    }
    EXPECT_EQ(input_file_name(16), ".16.in");
    EXPECT_EQ(answer_file_name(7), ".7.out");
}

// The caps are the largest valid files, with CRLF line ends and the longest numbers.
TEST(CaseFileSizeCaps, FollowTheRulesOfTheCase) {
    const CaseRules generated = rules_of_case(16);
    EXPECT_EQ(max_input_file_size(generated), 2 + 2 + 20 * 9U);
    // At least two of the 2^20 subsets on every best sum: at most 2^19 sums of up to 10 digits.
    EXPECT_EQ(max_answer_file_size(generated, 20), 7 + 2 + (1U << 19) * 11);
    const CaseRules hand_made = rules_of_case(3);
    EXPECT_EQ(hand_made.fewest_elements, 1U);
    EXPECT_EQ(hand_made.least_best_multiplicity, 1U);
    EXPECT_EQ(max_answer_file_size(hand_made, 20), 7 + 2 + (1U << 20) * 11);
    EXPECT_EQ(max_answer_file_size(hand_made, 1), 1 + 2 + 2 * 9U); // 2 subsets, sums of 8 digits
}

} // namespace
} // namespace cases
