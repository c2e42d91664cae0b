// The package's files as the judge reads them: the text form, the case names, the entries.
#include "case_files/package_layout.hpp"
#include "packaging/package_contents.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

// Tokens are joined by one blank and every line ends in a newline, including a last line that came
// without one. A final CRLF adds no extra line, and empty text stays empty instead of becoming
// "\n".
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
    // The width is that of the largest number: 30 has two digits, so 3 becomes "03". Unpadded,
    // "16" would sort before "3".
    EXPECT_EQ(package_case_names({3, 16, 30}), (std::vector<std::string>{"03", "16", "30"}));
    EXPECT_EQ(package_case_names({7, 99, 100}), (std::vector<std::string>{"007", "099", "100"}));
    EXPECT_EQ(package_case_names({5}), (std::vector<std::string>{"5"}));
}

TEST(ShortName, TakesLowercaseLettersAndDigitsOnly) {
    for (const char* name : {"subsetsum", "a", "sum2", "2026"}) {
        EXPECT_TRUE(is_short_name(name)) << name;
    }
    // The empty name is refused too, and "é" fails because only ASCII letters count.
    for (const char* name : {"", "Subset", "subset-sum", "subset_sum", "sum.2", "sum 2", "é"}) {
        EXPECT_FALSE(is_short_name(name)) << name;
    }
}

TEST(PackageFiles, ListTheProblemThenTheSamplesThenTheSecretCasesInCaseOrder) {
    PackageSettings settings;
    settings.short_name = "subsetsum";
    settings.time_limit = std::chrono::milliseconds(1500);
    settings.memory_limit_mib = 64;
    settings.metadata = {"Sums", "0f1e2d3c-4b5a-5978-8796-a5b4c3d2e1f0", "cc0", "", "Ann", ""};
    // Case 16 goes to the samples and case 3 to the secret cases, so the samples come first
    // despite the higher number. Padding counts both groups: 3 is named "03" though it is alone in
    // its folder.
    settings.sample_cases = {16};
    // Given with wrong_answer first, but listed with accepted first. The package adds its own
    // solve_case.cpp ahead of the accepted submission given here.
    settings.submissions = {{"wrong_answer", "narrow.py", "print(1)\n"},
                            {"accepted", "fast.cpp", "int main() {}\n"}};
    const std::vector<PackageFile> files =
        package_files(settings, {{3, "2\n1 1 ", "2\n1 "}, {16, "1\n4 ", "1\n0 4 "}});
    std::vector<std::string> paths;
    for (const PackageFile& file : files) {
        paths.push_back(file.path);
        // A folder is marked twice, by the flag and by the trailing slash, and the two must agree.
        EXPECT_EQ(file.is_folder, file.path.back() == '/') << file.path;
    }
    // A folder's entry comes before the entries inside it.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "problem.yaml", ".timelimit", "problem_statement/",
                         "problem_statement/problem.en.tex", "problem_statement/problem.html",
                         "input_validators/", "input_validators/validate.cpp", "submissions/",
                         "submissions/accepted/", "submissions/accepted/solve_case.cpp",
                         "submissions/accepted/fast.cpp", "submissions/wrong_answer/",
                         "submissions/wrong_answer/narrow.py", "data/", "data/sample/",
                         "data/sample/16.in", "data/sample/16.ans", "data/secret/",
                         "data/secret/03.in", "data/secret/03.ans"}));
    // The indexes below refer to the list of paths above, so an added or moved entry shifts them.
    // The empty rights owner and source leave no line in the YAML.
    EXPECT_EQ(files[0].content, "name: \"Sums\"\nuuid: \"0f1e2d3c-4b5a-5978-8796-a5b4c3d2e1f0\"\n"
                                "author: \"Ann\"\nlicense: \"cc0\"\nlimits:\n  memory: 64\n");
    // 1500 ms is written in seconds, without trailing zeros.
    EXPECT_EQ(files[1].content, "1.5\n");
    EXPECT_EQ(files[12].content, "print(1)\n");
    // The case text "1\n4 " has passed through the judge's text form, which drops the blank and
    // ends the line.
    EXPECT_EQ(files[15].content, "1\n4\n");
    EXPECT_EQ(files[19].content, "2\n1\n");
}

} // namespace
} // namespace cases
