// Whether the inputs of the generated cases are exactly those the generator writes: its draws
// replayed, each attempt accepted or rejected by the checker's own tally.
#pragma once

#include "checking/case_check.hpp"
#include "checking/own_tally.hpp"
#include "generator/draw_source.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cases {

// The generator's attempts, drawn in its order, with the best multiplicities tallied for them.
// The inputs of the checked cases decide the attempts they match, so that an untouched folder
// costs no tally of its own.
class GeneratorReplay {
public:
    explicit GeneratorReplay(DrawSource& draws);

    // Draws the attempts that give the generated cases if each of them is accepted, and returns
    // those that no input read into `verdicts` matches: only a tally can tell whether the
    // generator kept them.
    std::vector<std::size_t> attempts_to_recount(const std::vector<CaseVerdict>& verdicts);

    // Tallies an attempt that attempts_to_recount returned; calls for different attempts may run
    // on different threads at once.
    void recount(std::size_t attempt, OwnTally& tally);

    // The generated case numbers whose input in `verdicts` (their tallies done) is missing,
    // unreadable or other than the generator's. An attempt beyond those drawn so far that no
    // input matches is tallied with `tally`.
    std::vector<int> differing_inputs(const std::vector<CaseVerdict>& verdicts, OwnTally& tally);

private:
    const std::vector<std::uint32_t>& attempt(std::size_t index);

    DrawSource& draws_;
    std::vector<std::vector<std::uint32_t>> attempts_;
    std::vector<std::uint32_t> recounted_best_; // 0 where not recounted
};

// "inputs 16 to 30 are the generator's own cases", or which differ.
std::string provenance_line(const std::vector<int>& differing);

} // namespace cases
