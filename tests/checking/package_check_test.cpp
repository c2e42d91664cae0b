// A package's case files read back into the case files' form: the same tokens in the same lines
// for text in the package's form, and the first place where other text strays from it.
#include "checking/package_check.hpp"

#include "case_files/case_format.hpp"
#include "failure.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

TEST(CaseFormOfPackageText, GivesTheCaseFilesFormOfThePackagesForm) {
    const std::string end(line_end);
    const std::pair<std::string, std::string> rows[] = {
        {"3\n1 2 3\n", "3" + end + "1 2 3 "},
        {"1\n0 5\n", "1" + end + "0 5 "},
        {"1\n\n", "1" + end},              // no elements: the reader says what is missing
        {"2\n1\n2\n", "2" + end + "1 " + end + "2 "}, // a third line, which the reader refuses
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(case_form_of_package_text("01.in", text), expected) << text;
    }
}

TEST(CaseFormOfPackageText, RefusesTextThatStraysFromThePackagesForm) {
    const std::pair<std::string, std::string> rows[] = {
        {"3\n1 2 3", "01.in: line 2, column 6: no final line feed"},
        {"3\r\n1 2 3\r\n", "01.in: line 1, column 2: a CR"},
        {"3\n1  2 3\n", "01.in: line 2, column 3: two spaces"},
        {"3\n 1 2 3\n", "01.in: line 2, column 1: a space at the start of the line"},
        {"3\n1 2 3 \n", "01.in: line 2, column 6: a space at the end of the line"},
        {"3\n1\t2 3\n", "01.in: line 2, column 2: a tab or page break"},
        {"", "01.in: line 1, column 1: no final line feed"},
    };
    for (const auto& [text, message] : rows) {
        try {
            case_form_of_package_text("01.in", text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()).rfind(message, 0), 0U) << failure.what();
        }
    }
}

} // namespace
} // namespace cases
