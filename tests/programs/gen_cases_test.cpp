// gen-cases as a user runs it: in a folder of its own, with the files it leaves behind.
#include "generator/case_generator.hpp"
#include "support/reference_tally.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sstream>

namespace cases {
namespace {

using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using Names = std::vector<std::string>;

const std::filesystem::path gen_cases = GEN_CASES_PATH;
const std::string first_case_input =
    "20\n59473334 49380948 77516926 70631 23000481 94006942 37501095 23000265 4399421 55868711 "
    "73773475 45012976 76487741 32792219 87579601 84181415 4877525 6890981 24968757 78595186 ";

Names all_case_names() {
    Names names;
    for (int case_number = generated_first_case; case_number <= generated_last_case;
         ++case_number) {
        names.push_back(input_file_name(case_number));
        names.push_back(answer_file_name(case_number));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void expect_success(const testing::RunResult& result) {
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, "");
}

// The elements of an input file, which must have exactly the generator's format.
Elements parse_input(const std::string& text) {
    std::istringstream stream(text);
    std::size_t count = 0;
    stream >> count;
    EXPECT_EQ(count, generated_element_count);
    Elements elements{};
    for (std::uint32_t& element : elements) {
        stream >> element;
    }
    return elements;
}

class GeneratedFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        const auto result = run_program(gen_cases, RunOptions(folder_->path()));
        expect_success(result);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string file(const std::string& name) { return read_file(folder_->path() / name); }

    static TempFolder* folder_;
};

TempFolder* GeneratedFolder::folder_ = nullptr;

TEST_F(GeneratedFolder, HoldsExactlyTheThirtyCaseFiles) {
    EXPECT_EQ(folder_->names(), all_case_names());
}

TEST_F(GeneratedFolder, FilesHaveTheExactFormat) {
    for (int case_number = generated_first_case; case_number <= generated_last_case;
         ++case_number) {
        SCOPED_TRACE(case_number);
        const std::string input = file(input_file_name(case_number));
        ASSERT_EQ(input.substr(0, 3), "20\n");
        ASSERT_EQ(input.back(), ' ');
        EXPECT_EQ(std::count(input.begin(), input.end(), ' '), 20);
        EXPECT_EQ(std::count(input.begin(), input.end(), '\n'), 1);
        EXPECT_EQ(input.find("  "), std::string::npos);
        EXPECT_EQ(input.find(" 0"), std::string::npos); // no leading zeros

        const std::string answer = file(answer_file_name(case_number));
        EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 1);
        ASSERT_EQ(answer.back(), ' ');
        EXPECT_EQ(answer.find("  "), std::string::npos);
        EXPECT_EQ(answer.find("\n "), std::string::npos);
    }
}

// The cases the portable sequence gives, pinned so that a change of the bytes cannot pass unseen.
TEST_F(GeneratedFolder, FirstCaseIsTheKnownOne) {
    EXPECT_EQ(file(".16.in"), first_case_input);
}

class GeneratedCase : public GeneratedFolder, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratedCase, AnswerEqualsThePlainEnumerationOfItsInput) {
    const int case_number = GetParam();
    const Elements elements = parse_input(file(input_file_name(case_number)));
    const Answer expected = testing::reference_tally(elements);
    EXPECT_GE(expected.best_multiplicity, 2U);
    EXPECT_EQ(file(answer_file_name(case_number)), answer_file_text(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratedCase,
                         ::testing::Range(generated_first_case, generated_last_case + 1));

TEST(GenCases, ReplacesOldFilesAndIgnoresArgumentsWithIdenticalBytes) {
    const TempFolder plain;
    const TempFolder with_arguments;
    expect_success(run_program(gen_cases, RunOptions(plain.path())));
    testing::write_file(with_arguments.path() / ".16.in", "stale");
    testing::write_file(with_arguments.path() / ".30.out", "stale and longer than before");
    expect_success(run_program(gen_cases, RunOptions(with_arguments.path(), {"--help", "7", "x"})));
    ASSERT_EQ(with_arguments.names(), all_case_names());
    for (const std::string& name : all_case_names()) {
        EXPECT_EQ(read_file(plain.path() / name), read_file(with_arguments.path() / name)) << name;
    }
}

// Failures that hold even for root: each exits 1 naming the file, keeps what was written
// before, and leaves no temporary file.
TEST(GenCases, AFolderAtATargetNameFailsAfterKeepingTheEarlierFiles) {
    const TempFolder folder;
    std::filesystem::create_directory(folder.path() / ".17.out");
    const auto result = run_program(gen_cases, RunOptions(folder.path()));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error.rfind("gen-cases: cannot replace .17.out: ", 0), 0U)
        << result.standard_error;
    EXPECT_EQ(folder.names(), (Names{".16.in", ".16.out", ".17.in", ".17.out"}));
    EXPECT_EQ(read_file(folder.path() / ".16.in"), first_case_input);
}

TEST(GenCases, ARemovedWorkingFolderFails) {
    const TempFolder parent;
    const auto folder = parent.path() / "removed";
    std::filesystem::create_directory(folder);
    RunOptions options(folder);
    options.remove_folder_first = true;
    const auto result = run_program(gen_cases, options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error,
              "gen-cases: cannot create .16.in: No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(parent.path()));
}

TEST(GenCases, AFileSizeLimitFailsTheWriteThatCrossesIt) {
    const TempFolder folder;
    RunOptions options(folder.path());
    options.file_size_limit = 4096; // the input files fit; the answer files do not
    const auto result = run_program(gen_cases, options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, "gen-cases: cannot write .16.out: File too large\n");
    EXPECT_EQ(folder.names(), (Names{".16.in"}));
    EXPECT_EQ(read_file(folder.path() / ".16.in"), first_case_input);
}

} // namespace
} // namespace cases
