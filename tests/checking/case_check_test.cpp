#include "checking/case_check.hpp"
#include "generator/case_generator.hpp"
#include "support/reference_tally.hpp"
#include "support/scripted_draws.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

std::string with_crlf(const std::string& text) {
    std::string converted;
    for (const char character : text) {
        if (character == '\n') {
            converted += '\r';
        }
        converted += character;
    }
    return converted;
}

std::string with_lf(const std::string& text) {
    std::string converted;
    for (const char character : text) {
        if (character != '\r') {
            converted += character;
        }
    }
    return converted;
}

TEST(CheckCase, VerifiesEveryGeneratedCaseWithLfAndWithCrlf) {
    const TempFolder folder;
    LcgDraws draws;
    FolderOutput output(folder.path());
    generate_cases(draws, output);
    SubsetSumCounter counter;
    for (const auto convert : {with_lf, with_crlf}) {
        for (const std::string& name : folder.names()) {
            write_file(folder.path() / name, convert(read_file(folder.path() / name)));
        }
        for (int case_number = generated_first_case; case_number <= generated_last_case;
             ++case_number) {
            const CaseVerdict verdict = check_case(folder.path(), case_number, counter);
            EXPECT_TRUE(verdict.verified) << verdict.description;
            EXPECT_EQ(verdict.description.rfind("ok, best multiplicity ", 0), 0U);
        }
    }
    EXPECT_EQ(check_case(folder.path(), 16, counter).description,
              "ok, best multiplicity 2, 528 sums");
}

// A case of known elements whose answer the tests damage: best multiplicity 2, sums s0 s1 ...
class DamagedCase : public ::testing::Test {
protected:
    void SetUp() override {
        LcgDraws draws;
        elements_ = draw_elements(draws);
        expected_ = testing::reference_tally(elements_);
        write_file(folder_.path() / ".16.in", input_file_text(elements_));
    }

    std::string verdict_for_answer(const Answer& answer) {
        write_file(folder_.path() / ".16.out", answer_file_text(answer));
        const CaseVerdict verdict = check_case(folder_.path(), 16, counter_);
        EXPECT_FALSE(verdict.verified);
        return verdict.description;
    }

    std::string sum(std::size_t index) const { return std::to_string(expected_.best_sums[index]); }

    // The column of sum `index` on the answer's second line.
    std::size_t column_of(std::size_t index) const {
        std::size_t column = 1;
        for (std::size_t before = 0; before < index; ++before) {
            column += std::to_string(expected_.best_sums[before]).size() + 1;
        }
        return column;
    }

    TempFolder folder_;
    SubsetSumCounter counter_;
    Elements elements_{};
    Answer expected_;
};

TEST_F(DamagedCase, NamesTheFirstDifferenceFromTheRecomputedAnswer) {
    Answer wrong_best = expected_;
    wrong_best.best_multiplicity = 3;
    EXPECT_EQ(verdict_for_answer(wrong_best),
              ".16.out: line 1, column 1: best multiplicity 3, expected 2");

    Answer missing_one = expected_;
    missing_one.best_sums.erase(missing_one.best_sums.begin() + 2);
    EXPECT_EQ(verdict_for_answer(missing_one), ".16.out: line 2, column " +
                                                   std::to_string(column_of(2)) + ": sum " +
                                                   sum(3) + ", expected " + sum(2));

    Answer short_list = expected_;
    short_list.best_sums.pop_back();
    const std::size_t last = expected_.best_sums.size() - 1;
    EXPECT_EQ(verdict_for_answer(short_list), ".16.out: line 2, column " +
                                                  std::to_string(column_of(last)) +
                                                  ": the sums end here, expected " + sum(last));

    Answer long_list = expected_;
    long_list.best_sums.push_back(1999999980);
    EXPECT_EQ(verdict_for_answer(long_list), ".16.out: line 2, column " +
                                                 std::to_string(column_of(last + 1)) +
                                                 ": sum 1999999980, expected no more sums");
}

TEST_F(DamagedCase, AMissingOrMalformedFileIsAFailedCase) {
    EXPECT_EQ(check_case(folder_.path(), 16, counter_).description,
              ".16.out: cannot read: No such file or directory");
    EXPECT_EQ(check_case(folder_.path(), 17, counter_).description,
              ".17.in: cannot read: No such file or directory");
    write_file(folder_.path() / ".16.in", "20\n1 2 3");
    EXPECT_EQ(verdict_for_answer(expected_),
              ".16.in: line 2, column 6: the file ends where the space after element 3 of 20 "
              "should be");
}

TEST_F(DamagedCase, AllSumsDistinctIsNoCase) {
    const Elements powers = testing::powers_of_two();
    write_file(folder_.path() / ".16.in", input_file_text(powers));
    EXPECT_EQ(verdict_for_answer(counter_.count(powers)),
              ".16.in: all subset sums are distinct, so this is no case");
}

} // namespace
} // namespace cases
