/*
 * Feeds the strict input and answer readers texts from memory and compares either the numbers they
 * return or the whole fault message, with its line and column. Two sets of rules run through the
 * tables: case 16 asks for exactly 20 elements and a best multiplicity of at least 2, while case 1
 * takes 1 to 20 elements and a multiplicity of 1. read_failure turns a thrown Failure into its
 * text, so a table row is just a file's text and the message it must give. The last tests put real
 * files before PlatformFiles to check its limits on kind and size.
 */
#include "case_files/case_reader.hpp"
#include "failure.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

const CaseRules generated = rules_of_case(16);
const CaseRules hand_made = rules_of_case(1);

// "1 2 3 ... 20 ", with `replaced` standing instead of element `index` (from 0) if given.
std::string elements_line(int index = -1, const std::string& replaced = "") {
    // The default index of -1 matches no element, which gives the undamaged line.
    std::string line;
    for (int element = 0; element < 20; ++element) {
        line += element == index ? replaced : std::to_string(element + 1);
        line += ' ';
    }
    return line;
}

// Nine one-digit and eleven two-digit numbers, each with its space: 9 * 2 + 11 * 3 = 51
// characters. In the table for input files, a missing last space is thus reported at column 51 and
// anything after it at column 52.
const std::string valid_elements = elements_line();

// What every fault in the spaces and line ends between the numbers adds: the whole layout.
const std::string input_layout =
    "; an input file is n and a line end (LF or CRLF), then every element followed by one space, "
    "with nothing after the last space";
const std::string answer_layout =
    "; an answer file is the best multiplicity and a line end (LF or CRLF), then every best sum "
    "followed by one space, with nothing after the last space";

// The rules are held by reference; both constants above live until the program ends, so no row can
// outlive them.
struct DamagedFile {
    const CaseRules& rules;
    std::string text;
    std::string message; // after "NAME: "
};

// Runs one read and returns the Failure's text, or "accepted" when nothing was thrown, so a fault
// that slips through shows up as an ordinary mismatch of strings. An exception of another type is
// not caught here and fails the test by itself.
template <typename Read>
std::string read_failure(Read read) {
    try {
        read();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "accepted";
}

TEST(ReadInputFile, AcceptsTheWritersFormatUnderEachCasesRules) {
    for (const std::string line_end : {"\n", "\r\n"}) {
        const auto elements =
            read_input_file(".16.in", "20" + line_end + valid_elements, generated);
        ASSERT_EQ(elements.size(), 20U);
        for (std::uint32_t index = 0; index < generated_element_count; ++index) {
            EXPECT_EQ(elements[index], index + 1);
        }
    }
    EXPECT_EQ(read_input_file(".16.in", "20\n" + elements_line(4, "99999999"), generated)[4],
              99999999U);
    // The count may be anything from 1 to 20 under these rules, and equal elements are kept as
    // they stand: 4 4 9 comes back with both fours.
    EXPECT_EQ(read_input_file(".1.in", "1\n7 ", hand_made), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(read_input_file(".1.in", "3\r\n4 4 9 ", hand_made),
              (std::vector<std::uint32_t>{4, 4, 9}));
    EXPECT_EQ(read_input_file(".1.in", "20\n" + valid_elements, hand_made).size(), 20U);
}

// Columns count from 1 within their line: in "1 2 3 4 " the surplus 4 is the seventh character. A
// number out of range is blamed at its first digit, a misplaced character at the character itself.
TEST(ReadInputFile, NamesTheFirstFaultAndWhereItStands) {
    const DamagedFile table[] = {
        {generated, "", "line 1, column 1: the file ends where the element count should be"},
        {generated, "19\n" + valid_elements,
         "line 1, column 1: the element count is 19, expected 20"},
        {generated, "3\n1 2 3 ", "line 1, column 1: the element count is 3, expected 20"},
        {hand_made, "0\n", "line 1, column 1: the element count is 0, expected 1 to 20"},
        {hand_made, "21\n" + valid_elements + "21 ",
         "line 1, column 1: the element count is 21, expected 1 to 20"},
        {hand_made, "3\n1 2 ", "line 2, column 5: the file ends where element 3 of 3 should be"},
        // Laid out by hand with printf, as a line of text: one message tells the whole layout.
        {hand_made, "3\n1 2 3\n",
         "line 2, column 6: expected a space after element 3 of 3, found a line end" +
             input_layout},
        {hand_made, "3\r\n1 2 3 \r\n",
         "line 2, column 7: expected the end of the file after element 3 of 3, found a line end" +
             input_layout},
        // Twenty digits: 2^64 + 5, which a reader without its guard would wrap to 5.
        {hand_made, "1\n18446744073709551621 ",
         "line 2, column 1: element 1 of 1 is larger than 99999999"},
        {hand_made, "3\n1 2 3 4 ",
         "line 2, column 7: expected the end of the file after element 3 of 3, found '4'" +
             input_layout},
        {generated, "020\n" + valid_elements,
         "line 1, column 1: leading zero in the element count"},
        {generated, "20 \n" + valid_elements,
         "line 1, column 3: expected a line end after the element count, found a space" +
             input_layout},
        {generated, "20\r" + valid_elements,
         "line 1, column 3: carriage return without a line feed after the element count" +
             input_layout},
        {generated, "20",
         "line 1, column 3: the file ends where the line end after the element count should be" +
             input_layout},
        {generated, "20\n" + elements_line(2, "0"),
         "line 2, column 5: element 3 of 20 is 0, expected 1 to 99999999"},
        {generated, "20\n" + elements_line(2, "100000000"),
         "line 2, column 5: element 3 of 20 is larger than 99999999"},
        {generated, "20\n" + elements_line(0, "07"),
         "line 2, column 1: leading zero in element 1 of 20"},
        {generated, "20\n" + elements_line(0, "-5"),
         "line 2, column 1: expected element 1 of 20, found '-'"},
        {generated, "20\n" + elements_line(1, "+2"),
         "line 2, column 3: expected element 2 of 20, found '+'"},
        {generated, "20\n1  2",
         "line 2, column 3: expected element 2 of 20, found a space" + input_layout},
        {generated, "20\n1\t2",
         "line 2, column 2: expected a space after element 1 of 20, found a tab" + input_layout},
        {generated, "20\n1" + std::string(1, '\0'),
         "line 2, column 2: expected a space after element 1 of 20, found byte 0x00" +
             input_layout},
        {generated, "20\n1\xE9",
         "line 2, column 2: expected a space after element 1 of 20, found byte 0xE9" +
             input_layout},
        {generated, "20\n" + valid_elements.substr(0, valid_elements.size() - 1),
         "line 2, column 51: the file ends where the space after element 20 of 20 should be" +
             input_layout},
        {generated, "20\n" + valid_elements + "\n",
         "line 2, column 52: expected the end of the file after element 20 of 20, found a line "
         "end" +
             input_layout},
        {generated, "20\r\n" + valid_elements + "\r\n",
         "line 2, column 52: expected the end of the file after element 20 of 20, found a line "
         "end" +
             input_layout},
    };
    for (const DamagedFile& row : table) {
        // The rules come from the argument and not from the number in the name, so hand-made rows
        // can run under .16.x too. PrintToString escapes control characters, which keeps a failing
        // row readable.
        EXPECT_EQ(read_failure([&] { read_input_file(".16.x", row.text, row.rules); }),
                  ".16.x: " + row.message)
            << ::testing::PrintToString(row.text);
    }
}

TEST(ReadAnswerFile, ReadsStrictlyAscendingSumsAndTheirColumns) {
    const AnswerFile file = read_answer_file(".16.out", "2\r\n10 200 1999999980 ", generated, 20);
    EXPECT_EQ(file.answer, (Answer{2, {10, 200, 1999999980}}));
    // The columns have one entry more than the sums: after 1, 4 and 8 comes 19, the place just
    // past the last space (8 + 10 digits + 1).
    EXPECT_EQ(file.sum_columns, (std::vector<std::uint32_t>{1, 4, 8, 19}));
    // 1048576 is 2^20, the number of subsets of twenty elements, so it is the greatest
    // multiplicity the reader lets through.
    EXPECT_EQ(read_answer_file(".16.out", "1048576\n7 ", generated, 20).answer.best_multiplicity,
              1048576U);
    // A hand-made case may list every sum once.
    EXPECT_EQ(read_answer_file(".1.out", "1\n0 5 ", hand_made, 1).answer, (Answer{1, {0, 5}}));
}

// Sums must rise strictly, so 200 after 200 is as wrong as 3 after 5, and the column is that of
// the later sum.
TEST(ReadAnswerFile, NamesTheFirstFaultAndWhereItStands) {
    struct Row {
        const CaseRules& rules;
        std::size_t element_count;
        std::string text;
        std::string message;
    };
    // The limits follow from the element count. Three elements have 2^3 = 8 subsets, so a
    // multiplicity of 9 is refused, no sum may pass 3 * 99999999 = 299999997, and at multiplicity
    // 2 at most 8 / 2 = 4 sums fit, which makes the fifth, at column 9, the fault.
    const Row table[] = {
        {generated, 20, "0\n5 ",
         "line 1, column 1: the best multiplicity is 0, expected a positive number"},
        {hand_made, 3, "0\n5 ",
         "line 1, column 1: the best multiplicity is 0, expected a positive number"},
        {generated, 20, "1\n5 ",
         "line 1, column 1: the best multiplicity is 1, expected at least 2"},
        {generated, 20, "1048577\n5 ",
         "line 1, column 1: the best multiplicity is larger than 1048576"},
        {hand_made, 3, "9\n5 ", "line 1, column 1: the best multiplicity is larger than 8"},
        {generated, 20, std::string(40, '9') + "\n5 ",
         "line 1, column 1: the best multiplicity is larger than 1048576"},
        {generated, 20, "2\n", "line 2, column 1: the file ends where a sum should be"},
        {generated, 20, "2\n\n",
         "line 2, column 1: expected a sum, found a line end" + answer_layout},
        {generated, 20, "2\n5 3 ", "line 2, column 3: sums out of order (3 after 5)"},
        {generated, 20, "2\n10 200 200 ", "line 2, column 8: sums out of order (200 after 200)"},
        {generated, 20, "2\n5",
         "line 2, column 2: the file ends where the space after a sum should be" + answer_layout},
        {generated, 20, "2\n05 ", "line 2, column 1: leading zero in a sum"},
        {generated, 20, "2\n1999999981 ", "line 2, column 1: a sum is larger than 1999999980"},
        {hand_made, 3, "1\n299999998 ", "line 2, column 1: a sum is larger than 299999997"},
        {hand_made, 3, "2\n1 2 3 4 5 ",
         "line 2, column 9: more than 4 sums, the most that 8 subsets allow at best multiplicity "
         "2"},
        {hand_made, 3, "1\n0 1 2 3 4 5 6 7 8 ",
         "line 2, column 17: more than 8 sums, the most that 8 subsets allow at best multiplicity "
         "1"},
        {generated, 20, "2\n5 \n",
         "line 2, column 3: expected the end of the file after the last sum, found a line end" +
             answer_layout},
        {generated, 20, "2\n5 x",
         "line 2, column 3: expected the end of the file after the last sum, found 'x'" +
             answer_layout},
        {generated, 20, "2 \n5 ",
         "line 1, column 2: expected a line end after the best multiplicity, found a space" +
             answer_layout},
    };
    for (const Row& row : table) {
        EXPECT_EQ(read_failure(
                      [&] { read_answer_file(".16.x", row.text, row.rules, row.element_count); }),
                  ".16.x: " + row.message)
            << ::testing::PrintToString(row.text);
    }
}

class PlatformFilesTest : public ::testing::Test {
protected:
    // Passes a fixed display name beside the path, so messages can be compared in full although
    // the temporary folder's path varies.
    std::string load_failure(const std::filesystem::path& path, std::size_t size_limit) {
        return read_failure([&] { files_.load(path, "NAME", size_limit); });
    }

    testing::TempFolder folder_;
    PlatformFiles files_;
};

// The text is 5 bytes long, so a cap of 5 takes it and a cap of 4 refuses it: the limit itself is
// allowed. The refusal states the file's actual size.
TEST_F(PlatformFilesTest, ReadsAFileUpToExactlyItsCap) {
    testing::write_file(folder_.path() / "file", "20\n1 ");
    EXPECT_EQ(files_.load(folder_.path() / "file", "NAME", 5), "20\n1 ");
    EXPECT_EQ(load_failure(folder_.path() / "file", 4),
              "NAME: 5 bytes, larger than any valid file of its case (at most 4 bytes)");
    // An empty file is no fault at this level; refusing its text is left to the readers.
    testing::write_file(folder_.path() / "empty", "");
    EXPECT_EQ(files_.load(folder_.path() / "empty", "NAME", 5), "");
}

// A FIFO is refused without waiting on it: see the checker's test that swaps one in.
TEST_F(PlatformFilesTest, RefusesWhatIsNoRegularFile) {
    std::filesystem::create_directory(folder_.path() / "folder");
    // A folder exists and yet holds no text, so it gets a message about its kind and not the one
    // for a failed open.
    EXPECT_EQ(load_failure(folder_.path() / "folder", 99), "NAME: not a regular file");
    // The system's words for the reason vary between runtimes; the project's part does not.
    const std::string missing = load_failure(folder_.path() / "missing", 99);
    EXPECT_EQ(missing.rfind("NAME: cannot open: ", 0), 0U) << missing;
    EXPECT_GT(missing.size(), std::string("NAME: cannot open: ").size());
}

TEST_F(PlatformFilesTest, StopsAFileThatGrowsPastItsCapWhileBeingRead) {
    // Files of /proc claim no size and still have content: the size judged before reading is
    // not the size read.
    const std::filesystem::path growing = "/proc/self/status";
    if (!std::filesystem::exists(growing)) {
        GTEST_SKIP() << "no /proc on this system";
    }
    // The message says "more than" because reading stops once the cap is passed and the full size
    // stays unknown; a refusal by the size judged beforehand gives the exact number.
    EXPECT_EQ(load_failure(growing, 10),
              "NAME: more than 10 bytes, larger than any valid file of its case (at most 10 "
              "bytes)");
}

} // namespace
} // namespace cases
