/*
 * Runs generate_cases into a MemoryOutput and checks the names, order, contents and number of its
 * writes. The draws come from an LcgDraws or from a script, and one test passes its own tally so
 * that it decides which attempts are accepted. Each new LcgDraws starts the same sequence again,
 * so a second instance can replay a run for comparison.
 */
#include "failure.hpp"
#include "generator/case_generator.hpp"
#include "support/memory_output.hpp"
#include "support/scripted_draws.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::MemoryOutput;
using testing::ScriptedDraws;

std::vector<std::string> expected_names() {
    std::vector<std::string> names;
    for (int case_number = generated_first_case; case_number <= generated_last_case;
         ++case_number) {
        names.push_back(input_file_name(case_number));
        names.push_back(answer_file_name(case_number));
    }
    return names;
}

TEST(GenerateCases, WritesEachCaseInputThenAnswerFrom16To30) {
    LcgDraws draws;
    MemoryOutput output;
    generate_cases(draws, output);
    std::vector<std::string> names;
    for (const auto& [name, content] : output.writes) {
        names.push_back(name);
    }
    EXPECT_EQ(names, expected_names());
    EXPECT_EQ(names.front(), ".16.in");
    EXPECT_EQ(names.back(), ".30.out");
}

TEST(GenerateCases, ARejectedAttemptWritesNothingAndTheCaseIsDrawnAgain) {
    // Case 16's first attempt has all sums distinct; its second attempt continues the draws.
    ScriptedDraws draws(testing::draws_for(testing::powers_of_two()));
    MemoryOutput output;
    generate_cases(draws, output);

    LcgDraws plain;
    MemoryOutput unscripted;
    generate_cases(plain, unscripted);
    // After its script a ScriptedDraws goes on from the start of the LcgDraws sequence. The writes
    // match only if the rejected attempt used up the whole script and wrote nothing.
    EXPECT_EQ(output.writes, unscripted.writes);
}

TEST(GenerateCases, TheTallyDecidesAcceptanceAndFillsTheAnswer) {
    LcgDraws draws;
    MemoryOutput output;
    int attempts = 0;
    generate_cases(draws, output, [&attempts](const Elements&) {
        ++attempts;
        return attempts % 3 == 0 ? Answer{2, {static_cast<Sum>(attempts)}} : Answer{1, {0}};
    });
    // Cases 16 to 30 are 15 cases; each takes three attempts here, and each accepted one gives two
    // writes.
    EXPECT_EQ(attempts, 45);
    ASSERT_EQ(output.writes.size(), 30U);
    EXPECT_EQ(output.writes[1].second, answer_file_text({2, {3}}));
    EXPECT_EQ(output.writes[29].second, answer_file_text({2, {45}}));
    // The input of case 17 holds the sixth batch of 20 elements.
    LcgDraws replay;
    Elements sixth{};
    // Case 16 uses up batches 1 to 3 and case 17 batches 4 to 6.
    for (int batch = 0; batch < 6; ++batch) {
        sixth = draw_elements(replay);
    }
    EXPECT_EQ(output.writes[2].second, input_file_text(sixth));
}

TEST(GenerateCases, AFailedWriteStopsTheRun) {
    LcgDraws draws;
    MemoryOutput output;
    output.failing_write = 3;
    EXPECT_THROW(generate_cases(draws, output), Failure);
    EXPECT_EQ(output.writes.size(), 3U);
}

} // namespace
} // namespace cases
