// export-package as a setter runs it: the package it writes, checked against the format's rules
// for text files and names, and the packages it refuses to write.
#include "support/run_program.hpp"
#include "support/sanitizer_build.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <sstream>
#include <zip.h>

namespace cases {
namespace {

using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::write_file;

// Runs export-package on a folder of eighteen cases and inspects what it writes, as a folder and
// as a zip archive. The fixture keeps the cases and the output in separate temporary folders, so
// an output folder that stays empty proves that nothing was written. One set of case checks serves
// both forms through a function that fetches a file by its package path. Further tests hand the
// package to grade-solution and check-cases, and the rest cover cases, names and destinations that
// must be refused with nothing written.
const std::filesystem::path check_cases = CHECK_CASES_PATH;
const std::filesystem::path export_package = EXPORT_PACKAGE_PATH;
const std::filesystem::path gen_cases = GEN_CASES_PATH;
const std::filesystem::path grade_solution = GRADE_SOLUTION_PATH;
const std::filesystem::path solve_case = SOLVE_CASE_PATH;

// The lines of a text, each split into its tokens.
std::vector<std::vector<std::string>> tokens_by_line(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream stream(text);
    // getline also yields a last line that has no line feed, and the tokens are split at any white
    // space, so a CR or a trailing blank disappears. "4\r\n1 1 2 2 " becomes {4} and {1, 1, 2, 2}.
    // A blank line would give an empty list.
    for (std::string line; std::getline(stream, line);) {
        std::istringstream words(line);
        lines.emplace_back(std::istream_iterator<std::string>(words),
                           std::istream_iterator<std::string>());
    }
    return lines;
}

// The format's rules for a text file.
void expect_judge_text(const std::string& name, const std::string& text) {
    // Calling back() on an empty string is undefined, so this check has to be fatal. It ends only
    // this function; the caller goes on.
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.back(), '\n') << name << ": no final line feed";
    EXPECT_EQ(text.find('\r'), std::string::npos) << name << ": a CR";
    EXPECT_EQ(text.find('\t'), std::string::npos) << name << ": a tab";
    EXPECT_EQ(text.find(" \n"), std::string::npos) << name << ": a trailing blank";
}

// A case file's lines are its tokens, one space apart.
std::string joined_lines(const std::vector<std::vector<std::string>>& lines) {
    // Rebuilds the exact text a package file must have: {3} and {1, 2, 3} become "3\n1 2 3\n".
    std::string text;
    for (const auto& tokens : lines) {
        for (std::size_t index = 0; index < tokens.size(); ++index) {
            text += (index == 0 ? "" : " ") + tokens[index];
        }
        text += '\n';
    }
    return text;
}

// The generated cases and three hand-made ones, one written with CRLF line ends.
class ExportFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(run_program(gen_cases, RunOptions(cases_.path())).exit_status, 0);
        // The hand-made numbers leave gaps on purpose of the checks below: cases 1, 3 and 7 must
        // keep their numbers in the package and not become 1, 2 and 3.
        write_file(cases_.path() / ".3.in", "3\n1 2 3 ");
        write_file(cases_.path() / ".3.out", "2\n3 ");
        // 3 is one of the two 1s plus one of the two 2s, which makes four ways; no other sum has
        // as many.
        write_file(cases_.path() / ".7.in", "4\r\n1 1 2 2 ");
        write_file(cases_.path() / ".7.out", "4\r\n3 ");
        // The sums 0 and 5 are reached once each, so both are listed.
        write_file(cases_.path() / ".1.in", "1\n5 ");
        write_file(cases_.path() / ".1.out", "1\n0 5 ");
    }

    testing::RunResult run(std::vector<std::string> arguments) {
        // The program runs in out_, so package names in the arguments are relative to it, while
        // the cases come from the other folder.
        arguments.insert(arguments.begin(), {"--cases", cases_.path().string()});
        return run_program(export_package, RunOptions(out_.path(), std::move(arguments)));
    }

    // Every case of the case folder against its file in the package, named `file_of` it.
    void expect_cases(const std::function<std::string(const std::string&)>& file_of) {
        // A sample of the eighteen: the three hand-made cases and the first, middle and last
        // generated ones. Names are padded to two digits, as the largest number, 30, has two.
        const std::pair<int, std::string> numbers[] = {{1, "01"}, {3, "03"}, {7, "07"},
                                                       {16, "16"}, {23, "23"}, {30, "30"}};
        for (const auto& [number, name] : numbers) {
            const std::string stem = "data/secret/" + name;
            const std::string input = file_of(stem + ".in");
            const std::string answer = file_of(stem + ".ans");
            expect_judge_text(stem + ".in", input);
            expect_judge_text(stem + ".ans", answer);
            const std::string prefix = "." + std::to_string(number);
            const auto input_lines = tokens_by_line(read_file(cases_.path() / (prefix + ".in")));
            const auto answer_lines = tokens_by_line(read_file(cases_.path() / (prefix + ".out")));
            // Comparing tokens shows that no value was lost or changed; the exact comparison after
            // it fixes the layout too. The source of case 7, "4\r\n1 1 2 2 ", has to arrive as
            // "4\n1 1 2 2\n".
            EXPECT_EQ(tokens_by_line(input), input_lines);
            EXPECT_EQ(tokens_by_line(answer), answer_lines);
            EXPECT_EQ(input, joined_lines(input_lines));
            EXPECT_EQ(answer, joined_lines(answer_lines));
        }
    }

    TempFolder cases_;
    TempFolder out_;
};

// The entries in the order the archive must hold them, each folder ahead of its content and marked
// by a final slash. There are 12 fixed names, 6 for the hand-made cases and 30 for the generated
// ones, 48 in all.
const std::vector<std::string> expected_names = [] {
    std::vector<std::string> names = {"problem.yaml",
                                      ".timelimit",
                                      "problem_statement/",
                                      "problem_statement/problem.en.tex",
                                      "problem_statement/problem.html",
                                      "input_validators/",
                                      "input_validators/validate.cpp",
                                      "submissions/",
                                      "submissions/accepted/",
                                      "submissions/accepted/solve_case.cpp",
                                      "data/",
                                      "data/secret/"};
    for (const char* number : {"01", "03", "07"}) {
        names.push_back("data/secret/" + std::string(number) + ".in");
        names.push_back("data/secret/" + std::string(number) + ".ans");
    }
    for (int number = 16; number <= 30; ++number) {
        names.push_back("data/secret/" + std::to_string(number) + ".in");
        names.push_back("data/secret/" + std::to_string(number) + ".ans");
    }
    return names;
}();

TEST_F(ExportFolder, WritesAFolderThatKeepsTheFormatsRules) {
    const auto result = run({"--time-limit", "1.5", "--memory-limit", "512", "subsetsum"});
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    // The line feed at the front ties the match to the start of a line, and the two lines must
    // follow each other directly.
    EXPECT_NE(result.standard_output.find("\n18 of 18 cases verified\nwrote subsetsum: 18 cases "
                                          "(0 samples), 1.5 s, 512 MiB\n"),
              std::string::npos)
        << result.standard_output;
    const std::filesystem::path package = out_.path() / "subsetsum";
    EXPECT_EQ(out_.names(), std::vector<std::string>{"subsetsum"}); // no staging folder left
    const std::string yaml = read_file(package / "problem.yaml");
    EXPECT_TRUE(yaml.ends_with("\nlimits:\n  memory: 512\n")) << yaml;
    EXPECT_EQ(read_file(package / ".timelimit"), "1.5\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package)) {
        const std::string relative =
            std::filesystem::relative(entry.path(), package).generic_string();
        // Folders get the slash that expected_names gives them, so a file in place of a folder
        // would not match.
        names.push_back(relative + (entry.is_directory() ? "/" : ""));
        if (relative.starts_with("data/") && !entry.is_directory()) {
            expect_judge_text(relative, read_file(entry.path()));
        }
    }
    // A directory iterator promises no order, so both lists are sorted here; the order itself is
    // checked on the zip.
    std::vector<std::string> sorted = expected_names;
    std::sort(sorted.begin(), sorted.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, sorted);
    expect_cases([&](const std::string& path) { return read_file(package / path); });
}

TEST_F(ExportFolder, WritesAZipOfTheSameTreeWithTheSameBytesEachTime) {
    ASSERT_EQ(run({"subsetsum"}).exit_status, 0);
    // Both forms go into the same output folder, so each zip entry can be compared with its file
    // below.
    ASSERT_EQ(run({"subsetsum.zip"}).exit_status, 0);
    std::string bytes = read_file(out_.path() / "subsetsum.zip");
    zip_error_t error;
    zip_error_init(&error);
    // libzip only borrows the buffer, since the free flag is 0, so `bytes` must stay unchanged
    // until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << zip_error_strerror(&error);
    std::vector<std::string> names;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(index), 0));
    }
    EXPECT_EQ(names, expected_names); // problem files first, then the cases in case order
    const auto entry = [&](const std::string& name) {
        zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
        std::string content;
        char chunk[4096];
        // zip_fread gives 0 at the end and -1 on an error, and both end the loop. An entry that is
        // not there yields an empty string, which then fails the comparison without a crash.
        for (zip_int64_t got; file != nullptr && (got = zip_fread(file, chunk, sizeof chunk)) > 0;) {
            content.append(chunk, static_cast<std::size_t>(got));
        }
        if (file != nullptr) {
            zip_fclose(file);
        }
        return content;
    };
    for (const std::string& name : expected_names) {
        // Folders have no content to compare, and the list of names has already covered them.
        if (name.back() != '/') {
            EXPECT_EQ(entry(name), read_file(out_.path() / "subsetsum" / name)) << name;
        }
    }
    // Has to come before zip_discard, because `entry` reads from the open archive.
    expect_cases(entry);
    zip_discard(archive);
    // unzip checks what libzip's reading does not: every entry's CRC against its content.
    if (std::filesystem::exists("/usr/bin/unzip")) {
        const auto tested = run_program("/usr/bin/unzip", RunOptions(out_.path(), {"-tq",
                                                                                  "subsetsum.zip"}));
        EXPECT_EQ(tested.exit_status, 0) << tested.standard_output << tested.standard_error;
    }

    // A second export from another output folder must give the same bytes, so neither that folder
    // nor the moment of the run may show in them.
    const TempFolder again;
    ASSERT_EQ(run_program(export_package,
                          RunOptions(again.path(), {"--cases", cases_.path().string(),
                                                    "subsetsum.zip"}))
                  .exit_status,
              0);
    EXPECT_EQ(read_file(again.path() / "subsetsum.zip"), bytes);
}

// What a setter uploads is what they grade.
TEST_F(ExportFolder, TheModelSolutionIsAcceptedOnThePackage) {
    if (testing::address_sanitizer_build) {
        GTEST_SKIP() << "this build's solve-case cannot run under grade-solution's limits";
    }
    ASSERT_EQ(run({"subsetsum"}).exit_status, 0);
    // The grader reads the cases from the package, so its report uses the padded names, such as
    // case 01. That case must come first even with four jobs.
    const auto graded = run_program(
        grade_solution, RunOptions(out_.path(), {"--cases", "subsetsum", "--jobs", "4", "--expect",
                                                 "accepted", solve_case.string()}));
    EXPECT_EQ(graded.exit_status, 0) << graded.standard_output << graded.standard_error;
    EXPECT_EQ(graded.standard_output.rfind("case 01: accepted, ", 0), 0U) << graded.standard_output;
    EXPECT_NE(graded.standard_output.find("\ncase 07: accepted, "), std::string::npos);
    EXPECT_NE(graded.standard_output.find("\ncase 30: accepted, "), std::string::npos);
    EXPECT_NE(graded.standard_output.find("\n18 of 18 accepted; "), std::string::npos);
    EXPECT_TRUE(graded.standard_output.ends_with("; as expected\n"));
}

TEST_F(ExportFolder, WritesNothingWhenACaseFailsOrATemporaryFileIsLeft) {
    // 4 is reached only as 1 + 3, while 3 is reached twice, so the answer is wrong although 4 is a
    // possible sum.
    write_file(cases_.path() / ".3.out", "2\n4 ");
    auto failed = run({"subsetsum.zip"});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_NE(failed.standard_output.find("case 3: .3.out: line 2, column 1: sum 4, expected 3"),
              std::string::npos)
        << failed.standard_output;
    EXPECT_EQ(failed.standard_error, "export-package: nothing written: not every case holds\n");
    // names() must be empty, which also rules out a staging folder left behind by the refused
    // export.
    EXPECT_TRUE(out_.names().empty());

    // Case 3 is repaired first, so that the leftover is the only reason left to refuse. The file
    // is empty: its name alone has to be enough.
    write_file(cases_.path() / ".3.out", "2\n3 ");
    write_file(cases_.path() / ".16.out.4242.1.tmp", "");
    failed = run({"subsetsum"});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_TRUE(out_.names().empty());
}

TEST_F(ExportFolder, RefusesATakenNameAndLeavesItUntouched) {
    write_file(out_.path() / "taken.zip", "mine");
    std::filesystem::create_directory(out_.path() / "empty");
    // The link points to nothing, so a test for existence that follows links would call the name
    // free.
    std::filesystem::create_symlink("nowhere", out_.path() / "dangling");
    for (const char* name : {"taken.zip", "empty", "dangling"}) {
        const auto refused = run({name});
        EXPECT_EQ(refused.exit_status, 2) << name;
        EXPECT_EQ(refused.standard_error,
                  "export-package: " + std::string(name) + " exists: nothing was written\n");
        // Nothing on standard output means that the refusal came before any case line.
        EXPECT_EQ(refused.standard_output, "");
    }
    EXPECT_EQ(read_file(out_.path() / "taken.zip"), "mine");
    EXPECT_TRUE(std::filesystem::is_empty(out_.path() / "empty"));
    // The list must hold the three names made above and nothing else, so no refused run may leave
    // a staging folder.
    EXPECT_EQ(out_.names(), (std::vector<std::string>{"dangling", "empty", "taken.zip"}));
}

TEST_F(ExportFolder, RefusesNamesThatAreNoShortName) {
    // Each name breaks the rule in its own way: capitals, a hyphen, an underscore, nothing ahead
    // of the .zip ending, and a dot that belongs to no .zip ending.
    for (const char* name : {"SubsetSum", "subset-sum.zip", "subset_sum", ".zip", "sum.tar"}) {
        const auto refused = run({name});
        EXPECT_EQ(refused.exit_status, 2) << name;
        EXPECT_NE(refused.standard_error.find("lowercase letters and digits only"),
                  std::string::npos)
            << refused.standard_error;
    }
    // No package name, two of them, and a time limit of zero are refused with the same status.
    EXPECT_EQ(run({}).exit_status, 2);
    EXPECT_EQ(run({"one", "two"}).exit_status, 2);
    EXPECT_EQ(run({"--time-limit", "0", "one"}).exit_status, 2);
    EXPECT_TRUE(out_.names().empty());
}

// Before the check, which takes a while on a large folder, not after it.
TEST_F(ExportFolder, RefusesAPackageInAFolderThatIsNotThereBeforeChecking) {
    const auto refused = run({"missing/subsetsum.zip"});
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.standard_error,
              "export-package: cannot write missing/subsetsum.zip: No such file or directory\n");
    EXPECT_EQ(refused.standard_output, ""); // no case line: the check never started
    // Here the parent exists but is a plain file, which must be refused like a parent that is not
    // there.
    write_file(out_.path() / "file", "");
    EXPECT_EQ(run({"file/subsetsum"}).exit_status, 2);
}

// The zip is what a judge takes; the programs that read a package read its folder form.
TEST_F(ExportFolder, ThePackageReadersSendAZipToItsFolderForm) {
    ASSERT_EQ(run({"subsetsum.zip"}).exit_status, 0);
    // The advice is built from the name given: the folder to unzip into is that name without its
    // ending. FOLDER is literal text in the message.
    const std::string advice =
        "subsetsum.zip is a zip archive, which is read as a folder only: unzip it (unzip -d "
        "subsetsum subsetsum.zip) and name the folder, or export the package as a folder "
        "(export-package --cases FOLDER subsetsum)\n";
    const auto checked = run_program(check_cases, RunOptions(out_.path(), {"subsetsum.zip"}));
    EXPECT_EQ(checked.exit_status, 2);
    // check-cases must print the advice and nothing more, whereas for grade-solution it is enough
    // that its error output contains it.
    EXPECT_EQ(checked.standard_error, "check-cases: " + advice);
    const auto graded = run_program(
        grade_solution,
        RunOptions(out_.path(), {"--cases", "subsetsum.zip", solve_case.string()}));
    EXPECT_EQ(graded.exit_status, 2);
    EXPECT_NE(graded.standard_error.find("grade-solution: " + advice), std::string::npos)
        << graded.standard_error;
}

} // namespace
} // namespace cases
