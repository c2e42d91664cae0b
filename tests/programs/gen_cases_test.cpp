// gen-cases as a user runs it: in a folder of its own, with the files it leaves behind.
#include "failure.hpp"
#include "generator/case_generator.hpp"
#include "support/fresh_draws.hpp"
#include "support/memory_output.hpp"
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
// The first case of the portable sequence.
const std::string known_first_input =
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

// The first input file that this build's draws give, as a fresh process draws them.
const std::string& first_input() {
    static const std::string input = [] {
        testing::MemoryOutput output;
        output.failing_write = 1;
        EXPECT_THROW(generate_cases(*testing::fresh_default_draws(), output), Failure);
        return output.writes.at(0).second;
    }();
    return input;
}

void expect_success(const testing::RunResult& result) {
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, "");
}

// One line on standard error: the project's own words, then a reason in whatever words this
// platform's C library has for it.
void expect_failure_line(const std::string& error, const std::string& start) {
    EXPECT_EQ(error.rfind(start, 0), 0U) << error;
    EXPECT_GT(error.size(), start.size() + 1) << "no reason in: " << error;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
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
    if (!default_draws_are_portable()) {
        GTEST_SKIP() << "built with CASES_USE_HOST_RAND: the cases are this C runtime's own";
    }
    EXPECT_EQ(file(".16.in"), known_first_input);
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
                         ::testing::Range(generated_first_case, generated_last_case + 1),
                         [](const auto& info) { return "Case" + std::to_string(info.param); });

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
    expect_failure_line(result.standard_error, "gen-cases: cannot replace .17.out: ");
    EXPECT_EQ(folder.names(), (Names{".16.in", ".16.out", ".17.in", ".17.out"}));
    EXPECT_EQ(read_file(folder.path() / ".16.in"), first_input());
}

TEST(GenCases, ARemovedWorkingFolderFails) {
    const TempFolder parent;
    const auto folder = parent.path() / "removed";
    std::filesystem::create_directory(folder);
    RunOptions options(folder);
    options.remove_folder_first = true;
    const auto result = run_program(gen_cases, options);
    EXPECT_EQ(result.exit_status, 1);
    expect_failure_line(result.standard_error, "gen-cases: cannot create .16.in: ");
    EXPECT_TRUE(std::filesystem::is_empty(parent.path()));
}

// As after `ulimit -f 4`: the signal that the limit raises would kill the program with its
// temporary file in place, had it not been ignored.
TEST(GenCases, AFileSizeLimitFailsTheWriteThatCrossesIt) {
    const TempFolder folder;
    RunOptions options(folder.path());
    options.file_size_limit = 4096; // the input files fit; the answer files do not
    const auto result = run_program(gen_cases, options);
    EXPECT_EQ(result.exit_status, 1);
    expect_failure_line(result.standard_error, "gen-cases: cannot write .16.out: ");
    EXPECT_EQ(folder.names(), (Names{".16.in"}));
    EXPECT_EQ(read_file(folder.path() / ".16.in"), first_input());
}

} // namespace
} // namespace cases
