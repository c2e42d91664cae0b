/*
 * Generates cases into a temporary folder, then has check_cases replay the same draws and report
 * the numbers of the inputs that differ from what the generator would write. The folder is changed
 * between checks by swapping, editing or removing files, and the changes add up within a test.
 * Generator and replay must start from equal draws, so each run gets a newly made source. The last
 * test covers the sentence that reports the result.
 */
#include "checking/own_tally.hpp"
#include "checking/provenance.hpp"
#include "generator/case_generator.hpp"
#include "generator/elements.hpp"
#include "support/scripted_draws.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The replay advances the source it is given, so callers pass one that stands where the
// generator's stood at its start.
std::vector<int> differing_inputs(const std::filesystem::path& folder, DrawSource& replayed) {
    PlatformFiles files;
    return check_cases(files, folder, discover_cases(folder), replayed, 4).differing_inputs;
}

// The first file's content is kept in memory, since the first write overwrites it.
void swap_files(const std::filesystem::path& one, const std::filesystem::path& other) {
    const std::string content = read_file(one);
    write_file(one, read_file(other));
    write_file(other, content);
}

TEST(Provenance, TellsTheGeneratorsOwnInputsFromSwappedEditedAndMissingOnes) {
    const TempFolder folder;
    {
        LcgDraws draws;
        FolderOutput output(folder.path());
        generate_cases(draws, output);
    }
    const auto replayed = [&folder] {
        LcgDraws draws;
        return differing_inputs(folder.path(), draws);
    };
    EXPECT_EQ(replayed(), std::vector<int>{});

    // Inputs and answers move together, so each answer still belongs to its input and only the
    // case numbers are wrong.
    swap_files(folder.path() / ".17.in", folder.path() / ".18.in");
    swap_files(folder.path() / ".17.out", folder.path() / ".18.out");
    EXPECT_EQ(replayed(), (std::vector<int>{17, 18}));

    // An input edited by hand, with its answer written anew: a valid case, not the generator's.
    std::vector<std::uint32_t> edited =
        read_input_file(".30.in", read_file(folder.path() / ".30.in"), rules_of_case(30));
    // Lowering by one would turn 1 into 0, so 1 becomes 2 instead.
    edited[0] = edited[0] == 1 ? 2 : edited[0] - 1;
    write_file(folder.path() / ".30.in", input_file_text(edited));
    write_file(folder.path() / ".30.out", answer_file_text(own_tally(edited)));
    EXPECT_EQ(replayed(), (std::vector<int>{17, 18, 30}));

    // A missing input counts as differing, even though its answer file is still there.
    std::filesystem::remove(folder.path() / ".25.in");
    EXPECT_EQ(replayed(), (std::vector<int>{17, 18, 25, 30}));
}

TEST(Provenance, ReplaysRejectedAttemptsAsTheGeneratorDoes) {
    // The generator's first attempt has only distinct sums, and so has its sixteenth: its cases
    // come from attempts 2 to 15 and 17. The sixteenth lies beyond the fifteen attempts that
    // are recounted beside the checks, so the replay recounts it after them.
    std::vector<std::int32_t> script = testing::draws_for(testing::powers_of_two());
    LcgDraws drawn;
    for (int attempt = 1; attempt < 15; ++attempt) {
        const std::vector<std::int32_t> draws = testing::draws_for(draw_elements(drawn));
        script.insert(script.end(), draws.begin(), draws.end());
    }
    // Tripling the powers of two triples every subset sum, so the sums stay distinct while the
    // elements differ from those of the first attempt.
    Elements threes = testing::powers_of_two();
    for (std::uint32_t& element : threes) {
        element *= 3;
    }
    const std::vector<std::int32_t> sixteenth = testing::draws_for(threes);
    script.insert(script.end(), sixteenth.begin(), sixteenth.end());
    const TempFolder folder;
    {
        testing::ScriptedDraws draws(script);
        FolderOutput output(folder.path());
        generate_cases(draws, output);
    }
    testing::ScriptedDraws same(script);
    EXPECT_EQ(differing_inputs(folder.path(), same), std::vector<int>{});

    std::vector<std::uint32_t> edited =
        read_input_file(".30.in", read_file(folder.path() / ".30.in"), rules_of_case(30));
    edited[0] = edited[0] == 1 ? 2 : edited[0] - 1;
    // Unlike in the test above, the answer file keeps its old content; the edited input must be
    // reported all the same.
    write_file(folder.path() / ".30.in", input_file_text(edited));
    testing::ScriptedDraws again(script);
    EXPECT_EQ(differing_inputs(folder.path(), again), std::vector<int>{30});
}

// The rows cover the wordings for no, one, two and several numbers: "and" comes before the last,
// commas separate the earlier ones, and noun and verb change with the count.
TEST(Provenance, SaysWhichInputsDiffer) {
    const std::pair<std::vector<int>, std::string> table[] = {
        {{}, "inputs 16 to 30 are the generator's own cases"},
        {{22}, "input of 22 differs from the generator's case (checked all the same)"},
        {{17, 18}, "inputs of 17 and 18 differ from the generator's cases (checked all the same)"},
        {{16, 20, 30},
         "inputs of 16, 20 and 30 differ from the generator's cases (checked all the same)"},
    };
    for (const auto& [differing, line] : table) {
        EXPECT_EQ(provenance_line(differing), line);
    }
}

} // namespace
} // namespace cases
