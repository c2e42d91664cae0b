// The parts of a package that a judge takes besides the cases, each against the format's rule
// for it: the names and text of every file, problem.yaml's keys and values, the statement, the
// input validator and the model solution built with a judge's line, the samples, the setter's
// submissions graded before they go in, and the package read back by grade-solution.
#include "packaging/package_metadata.hpp"
#include "support/run_program.hpp"
#include "support/sanitizer_build.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <sstream>

namespace cases {
namespace {

using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::write_file;

// These paths come from macros, so the tests run the programs at exactly those places and do not
// search PATH for them.
const std::filesystem::path check_cases = CHECK_CASES_PATH;
const std::filesystem::path export_package = EXPORT_PACKAGE_PATH;
const std::filesystem::path gen_cases = GEN_CASES_PATH;
const std::filesystem::path grade_solution = GRADE_SOLUTION_PATH;

// Splits on whitespace, so a comparison of two results ignores spacing and line breaks: "1\n0 5 "
// and "1\n0 5\n" both give 1, 0, 5. Use it where only the values matter, not where the layout is
// under test.
std::vector<std::string> tokens_of(const std::string& text) {
    std::istringstream stream(text);
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

// The generated cases with the hand-made .1 and .2.
class PackageParts : public ::testing::Test {
protected:
    // Runs once for all the tests here, as the generator's output is the same for each. The tests
    // only read this folder; one that changed it would change what the later ones export.
    static void SetUpTestSuite() {
        cases_ = new TempFolder;
        ASSERT_EQ(run_program(gen_cases, RunOptions(cases_->path())).exit_status, 0);
        // Case 1 has the one element 5, so the sums 0 and 5 occur once each: multiplicity 1, sums
        // "0 5". The files end in a space and no line feed, a form the export has to change: the
        // statement test expects this input as "1\n5\n".
        write_file(cases_->path() / ".1.in", "1\n5 ");
        write_file(cases_->path() / ".1.out", "1\n0 5 ");
        // For 1 1 2 2 the sum 3 is reached by either 1 with either 2, so four times. The sums 2
        // and 4 are reached three times and the others less often, hence multiplicity 4 with the
        // single sum 3.
        write_file(cases_->path() / ".2.in", "4\n1 1 2 2 ");
        write_file(cases_->path() / ".2.out", "4\n3 ");
    }
    static void TearDownTestSuite() {
        delete cases_;
        cases_ = nullptr;
    }

    // Exports the shared cases with the given options, working in this test's own folder. The
    // package therefore appears under out_, and relative paths in the options, such as narrow.py,
    // are looked up there. The package's name goes last in `arguments`.
    testing::RunResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--cases", cases_->path().string()});
        return run_program(export_package, RunOptions(out_.path(), std::move(arguments)));
    }

    // Builds `source` alone in a folder of its own, with the line given: no include folder, no
    // definition. The program's path, or "" with the compiler's messages as a failure.
    std::filesystem::path build(const std::filesystem::path& source,
                                const std::vector<std::string>& line) {
        // The source is copied because g++ looks for a quoted include beside the including file
        // first; built in place, it could find a neighbour that a judge would not have. The folder
        // and the program's name are fixed, so a second build in one test replaces the first
        // program.
        const std::filesystem::path folder = out_.path() / "build";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(source, folder / source.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        std::vector<std::string> words = line;
        words.insert(words.end(), {"-o", "program", source.filename().string()});
        const auto built = run_program("/usr/bin/g++", RunOptions(folder, words));
        // An ASSERT cannot be used in a function that returns a value, so a failed build is
        // recorded and the test goes on. Callers must check for the empty path before they run the
        // program.
        EXPECT_EQ(built.exit_status, 0) << built.standard_error;
        return built.exit_status == 0 ? folder / "program" : std::filesystem::path();
    }

    // Shared by the whole suite and owned through a plain pointer: made in SetUpTestSuite, deleted
    // in TearDownTestSuite, null outside that span.
    static TempFolder* cases_;
    // GoogleTest makes a new fixture object for each test, so each starts with a new folder and
    // several tests can export under the name subsetsum without meeting.
    TempFolder out_;
};

TempFolder* PackageParts::cases_ = nullptr;

// The quotes in the rights owner are there to test the escaping in problem.yaml, and the sample
// option moves case 1 out of the secret cases. No limits are given, so the defaults apply.
const std::vector<std::string> show_it = {
    "--title", "Subset Sum Multiplicity", "--license", "cc by-sa", "--rights-owner",
    "The Setters: \"us\"", "--sample", "1", "subsetsum"};

TEST_F(PackageParts, EveryFileHasAFormatNameAndTextForm) {
    const auto result = run(show_it);
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    const std::filesystem::path package = out_.path() / "subsetsum";
    // ^[a-zA-Z0-9][a-zA-Z0-9_.-]{0,253}[a-zA-Z0-9]$, the format's rule for a file name.
    const auto name_rule = [](const std::string& name) {
        // isalnum is undefined for negative values other than EOF, which a plain char above 0x7f
        // can be; the cast keeps the argument in range.
        const auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        // The first and last characters plus at most 253 between them give the lengths 2 to 255.
        // The size is tested first because front() and back() need a string that is not empty.
        return name.size() >= 2 && name.size() <= 255 && plain(name.front()) &&
               plain(name.back()) && std::all_of(name.begin(), name.end(), [&](char c) {
                   return plain(c) || c == '_' || c == '.' || c == '-';
               });
    };
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package)) {
        const std::string name = entry.path().filename().string();
        const std::string relative = std::filesystem::relative(entry.path(), package).string();
        // Compares the path from the package's root, so only a .timelimit at the top is excused
        // for its leading dot; one in a subfolder would fail.
        EXPECT_TRUE(name_rule(name) || relative == ".timelimit") << relative;
        // The slash keeps folders apart from files: a folder called data/sample/01.in would not
        // satisfy the search for that file below.
        names.push_back(relative + (entry.is_directory() ? "/" : ""));
        if (entry.is_directory()) {
            continue;
        }
        const std::string text = read_file(entry.path());
        // Must end the test on failure, since back() on an empty string is undefined.
        ASSERT_FALSE(text.empty()) << relative;
        EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF")) << relative << ": a byte order mark";
        EXPECT_EQ(text.find('\r'), std::string::npos) << relative << ": a CR";
        EXPECT_EQ(text.back(), '\n') << relative << ": no final line feed";
        std::istringstream lines(text);
        int number = 1;
        // getline removes the line feed, so is_plain_text sees the line alone; the count serves
        // the failure message.
        for (std::string line; std::getline(lines, line); ++number) {
            EXPECT_TRUE(is_plain_text(line)) << relative << ": line " << number << " is no UTF-8";
        }
    }
    // A directory iterator gives entries in no set order, and binary_search needs them sorted.
    std::sort(names.begin(), names.end());
    for (const char* part :
         {"problem_statement/problem.en.tex", "problem_statement/problem.html",
          "input_validators/validate.cpp", "submissions/accepted/solve_case.cpp",
          "data/sample/01.in", "data/sample/01.ans", "data/secret/02.in", "data/secret/30.ans"}) {
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(part))) << part;
    }
    // Moved, not copied: a copy among the secret cases is an identical input.
    EXPECT_FALSE(std::binary_search(names.begin(), names.end(), std::string("data/secret/01.in")));
    // The 17 cases are the two hand-made ones and the generated 16 to 30. The text stops before
    // the measured time, which differs from run to run; the leading line feed ties the match to
    // the start of a line.
    EXPECT_NE(result.standard_output.find("\nwrote subsetsum: 17 cases (1 sample), 2 s, 256 MiB\n"
                                          "a judge that derives the limit from the slowest "
                                          "accepted run would set 1 s: the model solution's "
                                          "slowest case, "),
              std::string::npos)
        << result.standard_output;
}

TEST_F(PackageParts, ProblemYamlHoldsTheKnownKeysOnly) {
    ASSERT_EQ(run(show_it).exit_status, 0);
    const std::string yaml = read_file(out_.path() / "subsetsum" / "problem.yaml");
    // The 8 is the length of the searched text, so uuid_at is the first digit. Were the key
    // missing, npos + 8 would wrap to 7 and the comparison of the whole file below would fail.
    const std::size_t uuid_at = yaml.find("\nuuid: \"") + 8;
    // Room for the 36 characters of the uuid, its closing quote and something after it, so that
    // neither substr below comes up short.
    ASSERT_GT(yaml.size(), uuid_at + 37);
    const std::string uuid = yaml.substr(uuid_at, 36);
    // With the uuid swapped for a fixed word, the whole file is compared, so an extra key, a
    // missing one or another order fails as well as a wrong value.
    EXPECT_EQ(yaml.substr(0, uuid_at) + "UUID" + yaml.substr(uuid_at + 36),
              "name: \"Subset Sum Multiplicity\"\n"
              "uuid: \"UUID\"\n"
              "license: \"cc by-sa\"\n"
              "rights_owner: \"The Setters: \\\"us\\\"\"\n"
              "limits:\n  memory: 256\n");
    // A name-based (SHA-1) uuid: version 5, the RFC's variant, lowercase hexadecimal digits.
    for (std::size_t at = 0; at < uuid.size(); ++at) {
        // The groups have 8, 4, 4, 4 and 12 digits, which puts the hyphens at 8, 8 + 5 = 13, 18
        // and 23.
        const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
        EXPECT_TRUE(hyphen ? uuid[at] == '-' : std::isxdigit(uuid[at]) && !std::isupper(uuid[at]))
            << uuid;
    }
    // Position 14 starts the third group and holds the version.
    EXPECT_EQ(uuid[14], '5') << uuid;
    // Position 19 starts the fourth group. The variant sets its top two bits to 10, leaving 1000
    // to 1011, the digits 8, 9, a and b.
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;

    // No option: a title in English, not the short name, and the same uuid for the same problem.
    const TempFolder again;
    // Calls the program directly because run() would write to out_, where a subsetsum already
    // stands.
    ASSERT_EQ(run_program(export_package, RunOptions(again.path(), {"--cases",
                                                                    cases_->path().string(),
                                                                    "subsetsum"}))
                  .exit_status,
              0);
    const std::string plain = read_file(again.path() / "subsetsum" / "problem.yaml");
    EXPECT_EQ(plain.substr(0, plain.find("\nuuid")), "name: \"Subset Sum Multiplicity\"");
    // 44 characters are the whole entry: 7 for the key, colon, space and opening quote, 36 for the
    // uuid and 1 for the closing quote. Both packages have the same name but different options, so
    // the options do not enter into the uuid.
    EXPECT_EQ(plain.substr(plain.find("uuid"), 44), yaml.substr(yaml.find("uuid"), 44));
    EXPECT_EQ(plain.find("license"), std::string::npos);
    // Given in capitals, expected in lowercase: a setter's uuid is put into the same form as a
    // derived one.
    ASSERT_EQ(run({"--uuid", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "othername"}).exit_status, 0);
    EXPECT_NE(read_file(out_.path() / "othername" / "problem.yaml")
                  .find("\nuuid: \"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\"\n"),
              std::string::npos);
    ASSERT_EQ(run({"sum2"}).exit_status, 0);
    EXPECT_NE(read_file(out_.path() / "sum2" / "problem.yaml").substr(0, 90),
              plain.substr(0, 90)); // another problem, another uuid
}

TEST_F(PackageParts, RefusesMetadataTheFormatDoesNotAllow) {
    // Each row pairs options with a part of the message they must cause. None of the submission
    // paths exists in out_, so those refusals rest on the argument's text and not on reading a
    // file.
    const std::pair<std::vector<std::string>, std::string> rows[] = {
        {{"--license", "gpl"}, "--license takes one of \"unknown\", \"public domain\", \"cc0\", "
                               "\"cc by\", \"cc by-sa\", \"educational\", \"permission\", not \"gpl\""},
        {{"--license", "cc by"}, "--license \"cc by\" needs --rights-owner"},
        {{"--license", "public domain", "--rights-owner", "me"}, "has no rights owner"},
        {{"--uuid", "1234"}, "--uuid takes a uuid"},
        {{"--title", "two\nlines"}, "--title takes UTF-8 text on one line"},
        {{"--author", "\xff"}, "--author takes UTF-8 text"},
        {{"--sample", "0"}, "--sample takes a case number"},
        {{"--submission", "accepted"}, "--submission takes VERDICT=PATH"},
        {{"--submission", "presentation_error=a.cpp"}, "VERDICT of accepted, wrong_answer, "
                                                       "time_limit_exceeded, run_time_error"},
        {{"--submission", "accepted=Main.java"}, "(python3); no other kind"},
        {{"--submission", "accepted=solve_case.cpp"}, "holds a solve_case.cpp already"},
    };
    for (const auto& [options, message] : rows) {
        std::vector<std::string> arguments = options;
        arguments.push_back("subsetsum");
        const auto refused = run(arguments);
        // Status 2 is expected for arguments that cannot be used; status 1, in the submission
        // test, for a package refused after its submissions were tried.
        EXPECT_EQ(refused.exit_status, 2) << message;
        EXPECT_NE(refused.standard_error.find(message), std::string::npos)
            << refused.standard_error;
        EXPECT_EQ(refused.standard_output, ""); // refused before the check
    }
    // Stand-ins for the rights owner, and the licenses that need none.
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{"--license", "cc0", "--author", "me"},
                                               {"--license", "educational", "--source", "NWERC"},
                                               {"--license", "public domain"},
                                               {"--license", "unknown"}}) {
        std::vector<std::string> arguments = options;
        // The number of folders so far serves as the counter, giving ok0 to ok3. That works only
        // because the refused rows above left nothing behind and each run here adds one folder.
        arguments.push_back("ok" + std::to_string(out_.names().size()));
        EXPECT_EQ(run(arguments).exit_status, 0) << options[1];
    }
    // The folder has cases 1, 2 and 16 to 30, so 5 is a proper case number that only a look at the
    // cases can refuse.
    const auto missing = run({"--sample", "5", "subsetsum"});
    EXPECT_EQ(missing.exit_status, 2);
    EXPECT_NE(missing.standard_error.find("--sample 5: the folder has no case 5"),
              std::string::npos);
    // Shows at once that the four accepted runs wrote their packages and that no refused run left
    // a folder, not even a partial one.
    EXPECT_EQ(out_.names(), (std::vector<std::string>{"ok0", "ok1", "ok2", "ok3"}));
}

TEST_F(PackageParts, TheStatementCarriesTheTitleTheBoundsTheLimitsAndTheSamples) {
    // The title holds characters that are special in LaTeX, of which only the ampersand is special
    // in HTML, so the two statements must escape it differently. A limit of 1 also tests the
    // singular "1 second".
    ASSERT_EQ(run({"--title", "Sums & 100% $", "--time-limit", "1", "--memory-limit", "64",
                   "--sample", "1", "--sample", "2", "subsetsum"})
                  .exit_status,
              0);
    const std::string tex = read_file(out_.path() / "subsetsum/problem_statement/problem.en.tex");
    EXPECT_TRUE(tex.starts_with("\\problemname{Sums \\& 100\\% \\$}\n")) << tex;
    const std::size_t input = tex.find("\\section*{Input}");
    const std::size_t output = tex.find("\\section*{Output}");
    // Both finds are checked before the order, because npos is the largest size_t: with no Output
    // section, input < output alone would hold.
    EXPECT_TRUE(input != std::string::npos && output != std::string::npos && input < output);
    for (const char* figure : {"1 second of CPU time", "64 MiB", "$1 \\le n \\le 20$",
                               "$1 \\le a_i \\le 99\\,999\\,999$"}) {
        EXPECT_NE(tex.find(figure), std::string::npos) << figure;
    }
    const std::string html = read_file(out_.path() / "subsetsum/problem_statement/problem.html");
    EXPECT_NE(html.find("<h1>Sums &amp; 100% $</h1>"), std::string::npos);
    // The samples appear in the order of their numbers and in the package's form: the first input
    // was written as "1\n5 " and is shown with a line feed in place of the last space.
    EXPECT_NE(html.find("<h2>Sample Input 1</h2>\n<pre>1\n5\n</pre>\n"
                        "<h2>Sample Output 1</h2>\n<pre>1\n0 5\n</pre>\n"
                        "<h2>Sample Input 2</h2>\n<pre>4\n1 1 2 2\n</pre>"),
              std::string::npos)
        << html;

    // The setter's own LaTeX, put in the format's text form.
    write_file(out_.path() / "mine.tex", "\xEF\xBB\xBF\\problemname{Mine}\r\nText.");
    ASSERT_EQ(run({"--statement", (out_.path() / "mine.tex").string(), "own"}).exit_status, 0);
    // Three repairs in one file: the byte order mark is gone, CR LF has become LF, and the last
    // line has gained its line feed.
    EXPECT_EQ(read_file(out_.path() / "own/problem_statement/problem.en.tex"),
              "\\problemname{Mine}\nText.\n");
    const auto unreadable = run({"--statement", "nowhere.tex", "none"});
    EXPECT_EQ(unreadable.exit_status, 2);
    EXPECT_NE(unreadable.standard_error.find("cannot read nowhere.tex"), std::string::npos);
}

// Built with the oldest line a judge uses, fed the inputs of the package and every way an
// input can stray from their layout.
TEST_F(PackageParts, TheInputValidatorAcceptsExactlyTheInputsLayout) {
    ASSERT_EQ(run({"--sample", "1", "subsetsum"}).exit_status, 0);
    const std::filesystem::path package = out_.path() / "subsetsum";
    const auto validator =
        build(package / "input_validators/validate.cpp", {"-O2", "-std=gnu++17", "-static"});
    ASSERT_FALSE(validator.empty());
    // Feeds the exact bytes through a file used as standard input, so an input may hold a zero
    // byte or lack its final line feed. The file is overwritten on each call.
    const auto validate = [&](const std::string& input) {
        write_file(out_.path() / "input", input);
        RunOptions options(out_.path());
        options.standard_input = out_.path() / "input";
        return run_program(validator, options);
    };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package / "data")) {
        if (entry.path().extension() == ".in") {
            // A problem package's input validator answers with its exit status: 42 accepts the
            // input and 43 rejects it. A plain 0 would be neither.
            EXPECT_EQ(validate(read_file(entry.path())).exit_status, 42) << entry.path();
        }
    }
    const std::pair<std::string, std::string> good[] = {
        {"1\n1\n", "the smallest"},
        {"20\n" + [] {
             std::string elements;
             for (int index = 0; index < 20; ++index) {
                 // The space goes before an element, and not before the first, so the line ends
                 // without one: 20 numbers of 8 digits and 19 spaces, 179 characters. A trailing
                 // space would make this input invalid.
                 elements += (index ? " " : "") + std::string("99999999");
             }
             return elements;
         }() + "\n", "the largest"},
    };
    for (const auto& [input, what] : good) {
        EXPECT_EQ(validate(input).exit_status, 42) << what;
    }
    // Apart from the fault under test most rows are well formed, so the row of 21 has 21 elements.
    // Columns count from 1: in "1  2" the second space is column 3. 18446744073709551617 is 2^64 +
    // 1, which would wrap to a valid 1 in 64 bits. The row with a zero byte passes its length, as
    // the literal would otherwise end there.
    const std::pair<std::string, std::string> bad[] = {
        {"", "line 1, column 1: the element count expected, found the end of the input"},
        {"0\n\n", "line 1, column 1: the element count is 0, below 1"},
        {"21\n1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n",
         "line 1, column 1: the element count is larger than 20"},
        {"02\n1 2\n", "line 1, column 1: the element count has a leading zero"},
        {"+2\n1 2\n", "line 1, column 1: the element count expected, found '+'"},
        {"2 \n1 2\n", "line 1, column 2: a line feed after the element count expected, found a "
                      "space"},
        {"2\r\n1 2\r\n", "line 1, column 2: a line feed after the element count expected, found "
                         "the byte 0x0d"},
        {"2\n1  2\n", "line 2, column 3: element 2 expected, found a space"},
        {"2\n1\t2\n", "line 2, column 2: a single space before the next element expected, found "
                      "the byte 0x09"},
        {"2\n1 2", "line 2, column 4: a line feed after the last element expected, found the end "
                   "of the input"},
        {"2\n1 2 \n", "line 2, column 4: a line feed after the last element expected, found a "
                      "space"},
        {"2\n1 2\n\n", "line 3, column 1: the end of the input expected, found a line feed"},
        {"2\n1\n", "line 2, column 2: a single space before the next element expected, found a "
                   "line feed"},
        {"2\n1 2 3\n", "line 2, column 4: a line feed after the last element expected, found a "
                       "space"},
        {"1\n0\n", "line 2, column 1: element 1 is 0, below 1"},
        {"1\n100000000\n", "line 2, column 1: element 1 is larger than 99999999"},
        {"1\n007\n", "line 2, column 1: element 1 has a leading zero"},
        {"1\n-5\n", "line 2, column 1: element 1 expected, found '-'"},
        {"1\n18446744073709551617\n", "line 2, column 1: element 1 is larger than 99999999"},
        {std::string(5000, '7'), "line 1, column 1: the input is longer than any valid one"},
        {std::string("\0\xff\n", 3), "line 1, column 1: the element count expected, found the "
                                       "byte 0x00"},
    };
    for (const auto& [input, reason] : bad) {
        const auto refused = validate(input);
        EXPECT_EQ(refused.exit_status, 43) << input;
        EXPECT_EQ(refused.standard_error, reason + "\n") << input;
    }
}

// Built alone with a judge's line, it answers every case of the package with its answer's
// tokens: the amalgamation lost nothing of solve-case.
TEST_F(PackageParts, TheModelSolutionBuildsWithAJudgesLineAndAnswersEveryCase) {
    ASSERT_EQ(run({"--sample", "1", "subsetsum"}).exit_status, 0);
    const std::filesystem::path package = out_.path() / "subsetsum";
    // The solution is built as C++23, whereas the validator has to build as C++17.
    const auto model =
        build(package / "submissions/accepted/solve_case.cpp", {"-O2", "-std=gnu++23", "-static"});
    ASSERT_FALSE(model.empty());
    int answered = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package / "data")) {
        if (entry.path().extension() != ".in") {
            continue;
        }
        RunOptions options(out_.path());
        options.standard_input = entry.path();
        const auto solved = run_program(model, options);
        EXPECT_EQ(solved.exit_status, 0) << solved.standard_error;
        // A copy, because replace_extension changes the path it is called on and the entry's own
        // is const.
        std::filesystem::path answer = entry.path();
        EXPECT_EQ(tokens_of(solved.standard_output),
                  tokens_of(read_file(answer.replace_extension(".ans"))))
            << entry.path();
        ++answered;
    }
    // Without this count the test would pass on an empty data folder, where the loop compares
    // nothing.
    EXPECT_EQ(answered, 17);
}

// What a setter uploads is graded under the limits it sets.
TEST_F(PackageParts, GradeSolutionTakesThePackagesLimitsUnlessGivenOthers) {
    if (testing::address_sanitizer_build) {
        GTEST_SKIP() << "this build's programs cannot run under grade-solution's limits";
    }
    ASSERT_EQ(run({"--time-limit", "0.5", "--memory-limit", "64", "--sample", "1", "subsetsum"})
                  .exit_status,
              0);
    // The program to grade goes last, after the options. The package is named relative to out_,
    // where grade-solution runs.
    const auto graded = [&](std::vector<std::string> options) {
        options.insert(options.begin(), {"--cases", "subsetsum"});
        options.push_back(SOLVE_CASE_PATH);
        const auto result = run_program(grade_solution, RunOptions(out_.path(), options));
        EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
        return result.standard_output;
    };
    const std::string own = graded({});
    // rfind with position 0 can match only at the very start, so this is a test of the output's
    // first line.
    EXPECT_EQ(own.rfind("case sample/01: accepted", 0), 0U) << own; // the samples run first
    EXPECT_NE(own.find("\ncase 02: accepted"), std::string::npos);
    EXPECT_NE(own.find("of 0.50 s; most memory: "), std::string::npos) << own;
    EXPECT_NE(own.find(" MiB of 64 MiB"), std::string::npos) << own;
    // The package still holds 0.5 s and 64 MiB, so these figures show that options given on the
    // command line win over it.
    const std::string given = graded({"--time-limit", "3", "--memory-limit", "128"});
    EXPECT_NE(given.find("of 3.00 s; most memory: "), std::string::npos) << given;
    EXPECT_NE(given.find(" MiB of 128 MiB"), std::string::npos) << given;

    // No time limit is given on the command line here, so the file's text is needed. It must be
    // refused with its path and its text, not passed over for a default.
    write_file(out_.path() / "subsetsum" / ".timelimit", "fast\n");
    const auto refused = run_program(
        grade_solution, RunOptions(out_.path(), {"--cases", "subsetsum", SOLVE_CASE_PATH}));
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_NE(refused.standard_error.find("subsetsum/.timelimit: takes seconds above 0 up to "
                                          "3600, not \"fast\""),
              std::string::npos)
        << refused.standard_error;
}

// A submission goes in only with the verdict it earns on the package.
TEST_F(PackageParts, KeepsASubmissionOnlyIfItEarnsItsVerdict) {
    if (testing::address_sanitizer_build) {
        GTEST_SKIP() << "this build's programs cannot run under grade-solution's limits";
    }
    if (!std::filesystem::exists("/usr/bin/python3")) {
        GTEST_SKIP() << "no /usr/bin/python3 to run a Python submission with";
    }
    // Right on the hand-made cases, wrong on every generated one.
    write_file(out_.path() / "narrow.py",
               "n, *a = map(int, open(0).read().split())\n"
               "if n == 20:\n"
               "    print(1)\n"
               "    print(0)\n"
               "    raise SystemExit\n"
               "sums = [0]\n"
               "for x in a:\n"
               "    sums += [s + x for s in sums]\n"
               "counts = {}\n"
               "for s in sums:\n"
               "    counts[s] = counts.get(s, 0) + 1\n"
               "best = max(counts.values())\n"
               "print(best)\n"
               "print(*sorted(s for s, c in counts.items() if c == best))\n");
    write_file(out_.path() / "crash.cpp", "int main() { return 3; }\n");
    // narrow.py lists all 2^n subset sums, 16 for case 2, where 3 occurs four times. With 20
    // elements it prints a fixed answer instead. So it is right on 2 of the 17 cases, and one or
    // more wrong answers are enough to earn wrong_answer. crash.cpp earns run_time_error by its
    // exit status of 3.
    const auto kept = run({"--submission", "wrong_answer=narrow.py", "--submission",
                           "run_time_error=crash.cpp", "subsetsum"});
    ASSERT_EQ(kept.exit_status, 0) << kept.standard_output << kept.standard_error;
    EXPECT_NE(kept.standard_output.find("\nsubmission wrong_answer/narrow.py: 2 of 17 accepted;"),
              std::string::npos)
        << kept.standard_output;
    // The submission must arrive byte for byte as the setter wrote it.
    EXPECT_EQ(read_file(out_.path() / "subsetsum/submissions/wrong_answer/narrow.py"),
              read_file(out_.path() / "narrow.py"));
    EXPECT_TRUE(
        std::filesystem::exists(out_.path() / "subsetsum/submissions/run_time_error/crash.cpp"));

    // Said to be wrong, but accepted on every case: the verifier errs on it, so it is refused.
    const auto refused = run({"--submission", "wrong_answer=" + std::string(MODEL_SOLUTION_SOURCE),
                              "--submission", "accepted=crash.cpp", "other"});
    // Both submissions fail their verdicts, and the checks below look for both names, so grading
    // must not stop at the first. The model's source may keep its file name here because it would
    // go under wrong_answer, not beside the accepted solve_case.cpp.
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_NE(refused.standard_error.find("export-package: nothing written: submission "
                                          "wrong_answer/solve_case.cpp does not earn wrong_answer"),
              std::string::npos)
        << refused.standard_error;
    EXPECT_NE(refused.standard_error.find("submission accepted/crash.cpp does not earn accepted"),
              std::string::npos);
    // One submission that does not earn its verdict holds back the whole package, not just itself.
    // That also leaves the name free for the next run.
    EXPECT_FALSE(std::filesystem::exists(out_.path() / "other"));

    write_file(out_.path() / "broken.cpp", "int main( {}\n");
    const auto broken = run({"--submission", "accepted=broken.cpp", "other"});
    EXPECT_EQ(broken.exit_status, 1);
    EXPECT_NE(broken.standard_output.find("submission accepted/broken.cpp: does not build: "),
              std::string::npos)
        << broken.standard_output;
}

// The package is verified as what it is, with check-cases' own tally: an answer changed after the
// export is found, and named as the package names it.
TEST_F(PackageParts, CheckCasesVerifiesAPackageAndFindsAChangedAnswer) {
    ASSERT_EQ(run({"--sample", "1", "subsetsum"}).exit_status, 0);
    const auto checked = run_program(check_cases, RunOptions(out_.path(), {"subsetsum"}));
    EXPECT_EQ(checked.exit_status, 0) << checked.standard_output << checked.standard_error;
    // The sample comes before the secret cases, and the names are paths within the package. The
    // count of sums is worded for its number: "2 sums" for case 1, "1 sum" for case 2.
    EXPECT_EQ(checked.standard_output.rfind("case data/sample/01: ok, best multiplicity 1, 2 sums\n"
                                            "case data/secret/02: ok, best multiplicity 4, 1 sum\n"
                                            "case data/secret/16: ok, ",
                                            0),
              0U)
        << checked.standard_output;
    EXPECT_TRUE(checked.standard_output.ends_with(
        "\ninputs 16 to 30 are the generator's own cases\n17 of 17 cases verified\n"));

    const std::filesystem::path answer = out_.path() / "subsetsum/data/secret/16.ans";
    std::string changed = read_file(answer);
    // The last character is the line feed, so the one before it is the final digit of the last
    // sum. It becomes 0, or 1 if it was 0, which changes the value but not the answer's length or
    // layout.
    changed[changed.size() - 2] = changed[changed.size() - 2] == '0' ? '1' : '0';
    write_file(answer, changed);
    // The opposite kind of change: the values are right and only the layout is wrong. In "0  5"
    // the second space is column 3, the place the message must name.
    write_file(out_.path() / "subsetsum/data/sample/01.ans", "1\n0  5\n");
    const auto refused = run_program(check_cases, RunOptions(out_.path(), {"subsetsum"}));
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_NE(refused.standard_output.find("\ncase data/secret/16: data/secret/16.ans: line 2, "),
              std::string::npos)
        << refused.standard_output;
    EXPECT_NE(refused.standard_output.find("case data/sample/01: data/sample/01.ans: line 2, "
                                           "column 3: two spaces"),
              std::string::npos);
    // 17 less the two changed answers: check-cases goes on after a fault and still counts the
    // rest.
    EXPECT_NE(refused.standard_output.find("\n15 of 17 cases verified\n"), std::string::npos);
}

} // namespace
} // namespace cases
