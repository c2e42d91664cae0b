#include "case_files/case_reader.hpp"
#include "failure.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

// "1 2 3 ... 20 ", with `replaced` standing instead of element `index` (from 0) if given.
std::string elements_line(int index = -1, const std::string& replaced = "") {
    std::string line;
    for (int element = 0; element < 20; ++element) {
        line += element == index ? replaced : std::to_string(element + 1);
        line += ' ';
    }
    return line;
}

const std::string valid_elements = elements_line();

struct DamagedFile {
    std::string text;
    std::string message; // after "NAME: "
};

template <typename Reader>
std::string read_failure(Reader reader, const std::string& text) {
    try {
        reader(".16.x", text);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "accepted";
}

TEST(ReadInputFile, AcceptsTheGeneratorsFormatWithEitherLineEnd) {
    for (const std::string line_end : {"\n", "\r\n"}) {
        const auto elements = read_input_file(".16.in", "20" + line_end + valid_elements);
        for (std::uint32_t index = 0; index < generated_element_count; ++index) {
            EXPECT_EQ(elements[index], index + 1);
        }
    }
    EXPECT_EQ(read_input_file(".16.in", "20\n" + elements_line(4, "99999999"))[4], 99999999U);
}

TEST(ReadInputFile, NamesTheFirstFaultAndWhereItStands) {
    const DamagedFile table[] = {
        {"", "line 1, column 1: the file ends where the element count should be"},
        {"19\n" + valid_elements, "line 1, column 1: the element count is 19, expected 20"},
        {"020\n" + valid_elements, "line 1, column 1: leading zero in the element count"},
        {"20 \n" + valid_elements,
         "line 1, column 3: expected a line end after the element count, found a space"},
        {"20\r" + valid_elements,
         "line 1, column 3: carriage return without a line feed after the element count"},
        {"20",
         "line 1, column 3: the file ends where the line end after the element count should be"},
        {"20\n" + elements_line(2, "0"),
         "line 2, column 5: element 3 of 20 is 0, expected 1 to 99999999"},
        {"20\n" + elements_line(2, "100000000"),
         "line 2, column 5: element 3 of 20 is larger than 99999999"},
        {"20\n" + elements_line(0, "07"), "line 2, column 1: leading zero in element 1 of 20"},
        {"20\n" + elements_line(0, "-5"), "line 2, column 1: expected element 1 of 20, found '-'"},
        {"20\n" + elements_line(1, "+2"), "line 2, column 3: expected element 2 of 20, found '+'"},
        {"20\n1  2", "line 2, column 3: expected element 2 of 20, found a space"},
        {"20\n1\t2", "line 2, column 2: expected a space after element 1 of 20, found a tab"},
        {"20\n1" + std::string(1, '\0'),
         "line 2, column 2: expected a space after element 1 of 20, found byte 0x00"},
        {"20\n" + valid_elements.substr(0, valid_elements.size() - 1),
         "line 2, column 51: the file ends where the space after element 20 of 20 should be"},
        {"20\n" + valid_elements.substr(0, valid_elements.size() - 3),
         "line 2, column 49: the file ends where element 20 of 20 should be"},
        {"20\n" + valid_elements + "\n", "line 2, column 52: expected the end of the file after "
                                         "element 20 of 20, found a line end"},
        {"20\n" + valid_elements + "21 ",
         "line 2, column 52: expected the end of the file after element 20 of 20, found '2'"},
        {"20\r\n" + valid_elements + "\r\n", "line 2, column 52: expected the end of the file "
                                             "after element 20 of 20, found a line end"},
    };
    for (const DamagedFile& row : table) {
        EXPECT_EQ(read_failure(read_input_file, row.text), ".16.x: " + row.message)
            << ::testing::PrintToString(row.text);
    }
}

TEST(ReadAnswerFile, AcceptsStrictlyAscendingSumsWithEitherLineEnd) {
    const AnswerFile answer = read_answer_file(".16.out", "2\r\n0 5 1999999980 ");
    EXPECT_EQ(answer.best_multiplicity, 2U);
    EXPECT_EQ(answer.sums, (std::vector<Sum>{0, 5, 1999999980}));
    EXPECT_EQ(read_answer_file(".16.out", "1048576\n7 ").best_multiplicity, 1048576U);
}

TEST(ReadAnswerFile, NamesTheFirstFaultAndWhereItStands) {
    const DamagedFile table[] = {
        {"0\n5 ", "line 1, column 1: the best multiplicity is 0, expected a positive number"},
        {"1048577\n5 ", "line 1, column 1: the best multiplicity is larger than 1048576"},
        {std::string(40, '9') + "\n5 ",
         "line 1, column 1: the best multiplicity is larger than 1048576"},
        {"2\n", "line 2, column 1: the file ends where a sum should be"},
        {"2\n\n", "line 2, column 1: expected a sum, found a line end"},
        {"2\n5 3 ", "line 2, column 3: sums out of order (3 after 5)"},
        {"2\n10 200 200 ", "line 2, column 8: sums out of order (200 after 200)"},
        {"2\n5", "line 2, column 2: the file ends where the space after a sum should be"},
        {"2\n05 ", "line 2, column 1: leading zero in a sum"},
        {"2\n1999999981 ", "line 2, column 1: a sum is larger than 1999999980"},
        {"2\n5 \n",
         "line 2, column 3: expected the end of the file after the last sum, found a line end"},
        {"2\n5 x", "line 2, column 3: expected the end of the file after the last sum, found 'x'"},
        {"2 \n5 ",
         "line 1, column 2: expected a line end after the best multiplicity, found a space"},
    };
    for (const DamagedFile& row : table) {
        EXPECT_EQ(read_failure(read_answer_file, row.text), ".16.x: " + row.message)
            << ::testing::PrintToString(row.text);
    }
}

TEST(ReadAnswerFile, RefusesMoreSumsThanSubsetsExist) {
    std::string text = "2\n";
    for (Sum sum = 1; sum <= max_best_multiplicity + 1; ++sum) {
        text += std::to_string(sum) + ' ';
    }
    const std::string message = read_failure(read_answer_file, text);
    EXPECT_NE(message.find(": more than 1048576 sums"), std::string::npos) << message;
}

TEST(PositionOfSum, CountsColumnsOnTheSecondLine) {
    const std::string text = "2\r\n10 200 3000 ";
    const std::pair<std::size_t, std::size_t> table[] = {{0, 1}, {1, 4}, {2, 8}, {3, 13}};
    for (const auto& [index, column] : table) {
        const TextPosition position = position_of_sum(text, index);
        EXPECT_EQ(position.line, 2U);
        EXPECT_EQ(position.column, column) << index;
    }
}

TEST(LoadCaseFile, ReadsWholeFilesAndRefusesWhatCannotBeACase) {
    const testing::TempFolder folder;
    testing::write_file(folder.path() / "small", "20\n1 ");
    testing::write_file(folder.path() / "large", std::string(1000, '7'));
    std::filesystem::create_directory(folder.path() / "folder");
    EXPECT_EQ(load_case_file(folder.path() / "small", "small", 5), "20\n1 ");

    const std::pair<const char*, std::string> refused[] = {
        {"large", "large: larger than any valid case file (999 bytes)"},
        {"folder", "folder: not a regular file"},
        {"missing", "missing: cannot read: No such file or directory"},
    };
    for (const auto& [name, message] : refused) {
        try {
            load_case_file(folder.path() / name, name, 999);
            ADD_FAILURE() << name << " was read";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), message);
        }
    }
}

} // namespace
} // namespace cases
