// The package's files as the judge reads them: the text form, the case names, the entries.
#include "case_files/package_layout.hpp"
#include "packaging/package_contents.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

TEST(JudgeText, KeepsTheTokensOfEachLineInTheFormatsTextForm) {
    const std::pair<std::string, std::string> rows[] = {
        {"3\n1 2 3 ", "3\n1 2 3\n"},                // the case files' own form
        {"3\r\n1 2 3 \r\n", "3\n1 2 3\n"},          // CRLF, as the Windows build writes them
        {"  2\t\t7  8\n", "2 7 8\n"},               // blanks around and between tokens
        {"1\n\n5 ", "1\n\n5\n"},                    // an empty line stays a line
        {"", ""},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(judge_text(text), expected) << text;
    }
}

TEST(PackageCaseNames, ArePaddedToTheWidestSoThatNameOrderIsCaseOrder) {
    EXPECT_EQ(package_case_names({3, 16, 30}), (std::vector<std::string>{"03", "16", "30"}));
    EXPECT_EQ(package_case_names({7, 99, 100}), (std::vector<std::string>{"007", "099", "100"}));
    EXPECT_EQ(package_case_names({5}), (std::vector<std::string>{"5"}));
}

TEST(ShortName, TakesLowercaseLettersAndDigitsOnly) {
    for (const char* name : {"subsetsum", "a", "sum2", "2026"}) {
        EXPECT_TRUE(is_short_name(name)) << name;
    }
    for (const char* name : {"", "Subset", "subset-sum", "subset_sum", "sum.2", "sum 2", "é"}) {
        EXPECT_FALSE(is_short_name(name)) << name;
    }
}

TEST(PackageFiles, ListTheLimitsThenTheCasesInCaseOrder) {
    const PackageSettings settings{"subsetsum", std::chrono::milliseconds(1500), 64};
    const std::vector<PackageFile> files =
        package_files(settings, {{3, "2\n1 1 ", "2\n1 "}, {16, "1\n4 ", "1\n0 4 "}});
    std::vector<std::string> paths;
    for (const PackageFile& file : files) {
        paths.push_back(file.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"problem.yaml", ".timelimit", "data/",
                                               "data/secret/", "data/secret/03.in",
                                               "data/secret/03.ans", "data/secret/16.in",
                                               "data/secret/16.ans"}));
    EXPECT_EQ(files[0].content, "name: subsetsum\nlimits:\n  memory: 64\n");
    EXPECT_EQ(files[1].content, "1.5\n");
    EXPECT_TRUE(files[2].is_folder && files[3].is_folder);
    EXPECT_EQ(files[4].content, "2\n1 1\n");
    EXPECT_EQ(files[7].content, "1\n0 4\n");
}

} // namespace
} // namespace cases
