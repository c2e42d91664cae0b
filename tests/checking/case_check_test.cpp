/*
 * Writes case folders, sound and damaged, and checks the verdicts that come from recomputing each
 * answer from its input. Whole-folder tests generate cases, change files and go through
 * check_folder_cases, which lists the folder before checking it; the others call check_case on one
 * case that they name themselves. DamagedCase holds one generated case with its right answer,
 * taken from MergeTally while the checker is given OwnTally, and its tests alter the files and
 * compare where and how the checker objects. The sum and column helpers derive expected messages
 * from that answer.
 */
#include "checking/case_check.hpp"
#include "generator/case_generator.hpp"
#include "support/scripted_draws.hpp"
#include "support/temp_folder.hpp"
#include "tally/merge_tally.hpp"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cases {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Puts a carriage return before every line feed without looking whether one is there already: CRLF
// text would come out with two. The callers therefore hand it text with bare line feeds.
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

std::vector<CaseVerdict> check_folder_cases(const std::filesystem::path& folder) {
    PlatformFiles files;
    LcgDraws draws;
    return check_cases(files, folder, discover_cases(folder), draws, 4).cases;
}

TEST(CheckCases, VerifiesEveryGeneratedCaseWithLfAndWithCrlf) {
    const TempFolder folder;
    LcgDraws draws;
    FolderOutput output(folder.path());
    generate_cases(draws, output);
    // The order matters: the first round leaves bare line feeds in the files whatever the platform
    // wrote, which is what with_crlf needs in the second.
    for (const auto convert : {with_lf, with_crlf}) {
        for (const std::string& name : folder.names()) {
            write_file(folder.path() / name, convert(read_file(folder.path() / name)));
        }
        const auto verdicts = check_folder_cases(folder.path());
        ASSERT_EQ(verdicts.size(), 15U);
        for (const CaseVerdict& verdict : verdicts) {
            EXPECT_TRUE(verdict.verified) << verdict.description;
        }
        EXPECT_EQ(verdicts[0].case_number, 16);
        EXPECT_EQ(verdicts[0].description, "ok, best multiplicity 2, 528 sums");
        EXPECT_EQ(verdicts[14].case_number, 30);
    }
}

TEST(CheckCases, FailsEveryAnswerOfAFaultyGeneratorTally) {
    const TempFolder folder;
    LcgDraws draws;
    FolderOutput output(folder.path());
    MergeTally merge;
    // The generator takes its tally as an argument here. The sums stay right and only the
    // multiplicity is one too high, so the checker can notice only if it does not take its figures
    // from the generator.
    generate_cases(draws, output, [&merge](const Elements& elements) {
        Answer answer = merge.count(elements);
        ++answer.best_multiplicity;
        return answer;
    });
    for (const CaseVerdict& verdict : check_folder_cases(folder.path())) {
        EXPECT_FALSE(verdict.verified);
        EXPECT_NE(verdict.description.find(": line 1, column 1: best multiplicity "),
                  std::string::npos)
            << verdict.description;
    }
}

TEST(CheckCases, ChecksHandMadeCasesBesideTheGeneratedOnesInOrder) {
    const TempFolder folder;
    LcgDraws draws;
    FolderOutput output(folder.path());
    generate_cases(draws, output);
    write_file(folder.path() / ".1.in", "3\n1 2 4 ");
    write_file(folder.path() / ".1.out", "1\n0 1 2 3 4 5 6 7 ");
    write_file(folder.path() / ".3.in", "3\n1 2 3 ");
    // Wrong: of the sums of 1, 2 and 3 only 3 is reached twice (3 and 1 + 2), while 4 comes from 1
    // + 3 alone. The surplus 4 is the fault expected below.
    write_file(folder.path() / ".3.out", "2\n3 4 ");
    write_file(folder.path() / ".31.in", "1\n5 ");
    write_file(folder.path() / ".100.out", "1\n0 5 ");
    std::filesystem::remove(folder.path() / ".17.out");
    std::filesystem::remove(folder.path() / ".18.in");
    std::filesystem::remove(folder.path() / ".19.in");
    std::filesystem::remove(folder.path() / ".19.out");
    write_file(folder.path() / ".01.in", "not a case file");

    const auto verdicts = check_folder_cases(folder.path());
    std::vector<std::pair<int, std::string>> seen;
    for (const CaseVerdict& verdict : verdicts) {
        if (!verdict.verified) {
            // Only failures are collected, so the comparison below also proves that every other
            // case was verified.
            seen.emplace_back(verdict.case_number, verdict.description);
        }
    }
    const std::vector<std::pair<int, std::string>> failed = {
        {3, ".3.out: line 2, column 3: sum 4, expected no more sums (recomputed from .3.in)"},
        {17, ".17.out is missing (solve-case < .17.in > .17.out writes it)"},
        {18, ".18.in is missing"},
        {19, ".19.in and .19.out are missing"},
        {31, ".31.out is missing (solve-case < .31.in > .31.out writes it)"},
        {100, ".100.in is missing"},
    };
    EXPECT_EQ(seen, failed);
    // Fifteen for 16 to 30 and four for 1, 3, 31 and 100. Case 19 is counted although both its
    // files are gone, and .01.in adds none.
    ASSERT_EQ(verdicts.size(), 19U);
    EXPECT_EQ(verdicts[0].case_number, 1);
    EXPECT_EQ(verdicts[0].description, "ok, best multiplicity 1, 8 sums");
    EXPECT_EQ(verdicts[18].case_number, 100);
}

TEST(CheckCases, ComparesAnAnswerOfEverySumInPartsUpToItsLastSum) {
    // Twenty elements whose 2^20 sums are all distinct: their answer is compared in four parts.
    Elements threes = testing::powers_of_two();
    // Each sum becomes 3 times a number from 0 to 2^20 - 1, so the next larger value is never a
    // sum itself: adding 1 gives a wrong sum that still keeps the order.
    for (std::uint32_t& element : threes) {
        element *= 3;
    }
    const TempFolder folder;
    write_file(folder.path() / ".1.in", input_file_text(threes));
    const std::string answer = answer_file_text(MergeTally().count(threes));
    PlatformFiles files;
    OwnTally tally;
    const auto verdict_for = [&](const std::string& text) {
        write_file(folder.path() / ".1.out", text);
        return check_case(files, folder.path(), {1, true, true}, tally).description;
    };
    EXPECT_EQ(verdict_for(answer), "ok, best multiplicity 1, 1048576 sums");
    // One sum changed in each part, the first and the last sum and the last of the second part
    // among them, keeping the order.
    for (const Sum sum : {Sum{0}, Sum{3 * 300'000}, Sum{3 * 524'287}, Sum{3 * 600'000},
                          Sum{3 * 900'000}, Sum{3 * ((1U << 20) - 1)}}) {
        const std::string written = " " + std::to_string(sum) + " ";
        // The spaces on both sides keep a shorter number from matching inside a longer one. The
        // first sum has a line feed before it instead of a space, which makes the match just as
        // long.
        const std::size_t at = sum == 0 ? answer.find("\n0 ") : answer.find(written);
        ASSERT_NE(at, std::string::npos);
        std::string damaged = answer;
        // The match is a separator, the digits and a space, so size - 2 leads to the last digit.
        // None of the sums chosen ends in 9, so raising that character by one gives another digit:
        // 1572861 becomes 1572862.
        damaged[at + written.size() - 2] = static_cast<char>(damaged[at + written.size() - 2] + 1);
        const std::string description = verdict_for(damaged);
        EXPECT_NE(description.find("sum " + std::to_string(sum + 1) + ", expected " +
                                   std::to_string(sum)),
                  std::string::npos)
            << description;
    }
}

// A case of known elements whose answer the tests damage: best multiplicity 2, sums s0 s1 ...
class DamagedCase : public ::testing::Test {
protected:
    void SetUp() override {
        LcgDraws draws;
        elements_ = draw_elements(draws);
        expected_ = MergeTally().count(elements_);
        write_file(folder_.path() / ".16.in", input_file_text(elements_));
    }

    // Fails the test if the checker accepts the case, so it serves only where a refusal is due.
    std::string verdict_for_answer(const std::string& text) {
        write_file(folder_.path() / ".16.out", text);
        const CaseVerdict verdict = check_case(files_, folder_.path(), {16, true, true}, tally_);
        EXPECT_FALSE(verdict.verified);
        return verdict.description;
    }

    std::string verdict_for_answer(const Answer& answer) {
        return verdict_for_answer(answer_file_text(answer));
    }

    std::string sum(std::size_t index) const { return std::to_string(expected_.best_sums[index]); }

    // The column of sum `index` on the answer's second line.
    std::string column_of(std::size_t index) const {
        // Each earlier sum takes its digits and one space: after sums of 9 and 10 digits the next
        // starts at 1 + 10 + 11 = 22. An index equal to the number of sums gives the place past
        // the last space.
        std::size_t column = 1;
        for (std::size_t before = 0; before < index; ++before) {
            column += std::to_string(expected_.best_sums[before]).size() + 1;
        }
        return std::to_string(column);
    }

    TempFolder folder_;
    PlatformFiles files_;
    OwnTally tally_;
    Elements elements_{};
    Answer expected_;
};

TEST_F(DamagedCase, NamesTheFirstDifferenceAndWhatItWasRecomputedFrom) {
    const std::string source = " (recomputed from .16.in)";
    Answer wrong_best = expected_;
    wrong_best.best_multiplicity = 3;
    EXPECT_EQ(verdict_for_answer(wrong_best),
              ".16.out: line 1, column 1: best multiplicity 3, expected 2" + source);

    Answer missing_one = expected_;
    // With the third sum gone, the fourth stands in its column, so the checker must name the
    // fourth as found and the third as expected.
    missing_one.best_sums.erase(missing_one.best_sums.begin() + 2);
    EXPECT_EQ(verdict_for_answer(with_lf(answer_file_text(missing_one))),
              ".16.out: line 2, column " + column_of(2) + ": sum " + sum(3) + ", expected " +
                  sum(2) + source);

    // The first line's end, LF or CRLF, moves no column of the second line.
    EXPECT_EQ(verdict_for_answer(with_crlf(with_lf(answer_file_text(missing_one)))),
              ".16.out: line 2, column " + column_of(2) + ": sum " + sum(3) + ", expected " +
                  sum(2) + source);

    Answer short_list = expected_;
    short_list.best_sums.pop_back();
    const std::size_t last = expected_.best_sums.size() - 1;
    EXPECT_EQ(verdict_for_answer(short_list), ".16.out: line 2, column " + column_of(last) +
                                                  ": the sums end here, expected " + sum(last) +
                                                  source);

    Answer long_list = expected_;
    // This is 20 * 99999999, the largest sum the reader allows, so it is refused only as one sum
    // too many.
    long_list.best_sums.push_back(1999999980);
    EXPECT_EQ(verdict_for_answer(long_list), ".16.out: line 2, column " + column_of(last + 1) +
                                                 ": sum 1999999980, expected no more sums" +
                                                 source);
}

TEST_F(DamagedCase, ACharacterNextToTheDigitsCountsAsNone) {
    // Two neighbouring digits x y of a sum made x - 1 and the character ten past y (':' to '?'),
    // or x + 1 and the one ten before y ('/'): a reading that took every character's code for a
    // digit would find the same number. Each pair of positions of a nine- or ten-digit sum once,
    // in the first sum that allows it: those read eight at once and those read one by one.
    const std::string answer = answer_file_text(expected_);
    const std::size_t line_two = answer.find('\n') + 1;
    std::size_t damaged = 0;
    for (std::size_t position = 0; position + 1 < 10; ++position) {
        // A step of -1 turns 42 into 3< (3 * 10 + 12, as < lies 12 past 0); a step of 1 turns 49
        // into 5/ (5 * 10 - 1, as / lies just before 0).
        for (const int step : {-1, 1}) {
            for (std::size_t index = 0; index < expected_.best_sums.size(); ++index) {
                const std::string digits = sum(index);
                if (digits.size() < 9 || position + 1 >= digits.size()) {
                    continue;
                }
                const int high = digits[position] - '0' + step;
                const int low = digits[position + 1] - '0' - 10 * step;
                // Step -1 thus needs a second digit of 0 to 5 and step 1 needs a 9, while the
                // first digit must remain a digit.
                if (high < 0 || high > 9 || low < -1 || low > 15) {
                    continue;
                }
                std::string text = answer;
                const std::size_t at = line_two + std::stoul(column_of(index)) - 1 + position;
                text[at] = static_cast<char>('0' + high);
                text[at + 1] = static_cast<char>('0' + low);
                EXPECT_NE(verdict_for_answer(text).find(".16.out: line 2"), std::string::npos)
                    << "sum " << digits << ", position " << position << ", step " << step;
                ++damaged;
                break;
            }
        }
    }
    // Nine positions with two steps make 18 tries; the bound keeps the test from passing when
    // hardly any sum allowed the damage.
    EXPECT_GE(damaged, 16U) << "too few pairs of digits could be damaged so";
}

// The comparison with the recomputed sums must hold every separator to one space, as the strict
// reader does: any other whitespace in its place is named there, with the layout.
TEST_F(DamagedCase, OnlyASpaceSeparatesTheSums) {
    const std::string answer = answer_file_text(expected_);
    const std::size_t line_two = answer.find('\n') + 1;
    const std::size_t last = expected_.best_sums.size() - 1;
    for (const std::size_t index : {std::size_t{0}, last / 2, last}) {
        for (const char separator : {'\t', '\v', '\f', '\r', '\n', '\0'}) {
            // The separator stands right after the digits, so its column is the sum's own plus its
            // length.
            const std::size_t column = std::stoul(column_of(index)) + sum(index).size();
            std::string text = answer;
            text[line_two + column - 1] = separator;
            const std::string description = verdict_for_answer(text);
            EXPECT_TRUE(description.starts_with(".16.out: line 2, column " +
                                                std::to_string(column) + ": "))
                << "after sum " << index << ", byte " << int{separator} << ": " << description;
            // A wrong sum is reported without the layout, so this text shows that the separator
            // itself was refused.
            EXPECT_NE(description.find("; an answer file is"), std::string::npos) << description;
        }
    }
}

TEST_F(DamagedCase, AnAnswerIsReadUpToExactlyTheCapOfItsCase) {
    // The largest valid answer of a generated case, in bytes: a file of that size is read (and
    // then found wrong), one byte more is refused by its size alone.
    const std::size_t cap = max_answer_file_size(rules_of_case(16), generated_element_count);
    const std::string head = "2\n";
    // One number, mostly sevens, fills the file up to the cap. The complaint about its value shows
    // that the content was read.
    const std::string at_cap = head + std::string(cap - head.size(), '7');
    EXPECT_EQ(verdict_for_answer(at_cap), ".16.out: line 2, column 1: a sum is larger than "
                                          "1999999980");
    EXPECT_EQ(verdict_for_answer(at_cap + "7"),
              ".16.out: " + std::to_string(cap + 1) +
                  " bytes, larger than any valid file of its case (at most " + std::to_string(cap) +
                  " bytes)");
}

TEST_F(DamagedCase, AMalformedInputOrAllSumsDistinctIsNoCase) {
    // The answer would be right for the undamaged input, but the verdict must name the input's
    // fault.
    write_file(folder_.path() / ".16.in", "20\n1 2 3");
    EXPECT_EQ(verdict_for_answer(expected_),
              ".16.in: line 2, column 6: the file ends where the space after element 3 of 20 "
              "should be; an input file is n and a line end (LF or CRLF), then every element "
              "followed by one space, with nothing after the last space");
    // Powers of two give 2^20 different sums, so the best multiplicity is 1, below the 2 that case
    // 16 needs. The answer is a true tally, and the input is at fault.
    const Elements powers = testing::powers_of_two();
    write_file(folder_.path() / ".16.in", input_file_text(powers));
    EXPECT_EQ(verdict_for_answer(MergeTally().count(powers)),
              ".16.in: all subset sums are distinct, so this is no case");
}

#ifndef _WIN32
// Swaps a FIFO in for a file right before the checker opens it.
class FifoSwappingFiles final : public CaseFileSource {
public:
    explicit FifoSwappingFiles(std::string swapped) : swapped_(std::move(swapped)) {}

    std::string load(const std::filesystem::path& path, std::string_view name,
                     std::size_t size_limit) override {
        // Runs inside load, when the caller already counts on the file, and just before the real
        // reader opens it. The old file goes first, since mkfifo fails on a name already in use.
        if (path.filename() == swapped_) {
            std::filesystem::remove(path);
            if (::mkfifo(path.c_str(), 0600) != 0) {
                throw std::runtime_error("cannot make a FIFO");
            }
        }
        return platform_.load(path, name, size_limit);
    }

private:
    std::string swapped_;
    PlatformFiles platform_;
};

TEST_F(DamagedCase, AFifoSwappedInIsRefusedWithoutWaitingForAWriter) {
    write_file(folder_.path() / ".16.out", answer_file_text(expected_));
    FifoSwappingFiles files(".16.out");
    // On a thread of its own, because opening a FIFO for reading can block until something opens
    // it for writing, and the test must stay able to notice that. The future is declared after
    // files and its destructor waits for the thread, so files outlives the check.
    auto checked = std::async(std::launch::async, [&] {
        return check_case(files, folder_.path(), {16, true, true}, tally_);
    });
    if (checked.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
        // Let the blocked open return, so that the test fails instead of hanging.
        const int writer = ::open((folder_.path() / ".16.out").c_str(), O_WRONLY);
        ::close(writer);
        ADD_FAILURE() << "the checker waited on the FIFO";
    }
    EXPECT_EQ(checked.get().description, ".16.out: not a regular file");
}
#endif

} // namespace
} // namespace cases
