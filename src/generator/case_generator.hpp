// The loop over the case numbers: draw a case, tally it, and write its pair of files, drawing the
// same case number again while all of its subset sums come out distinct.
#pragma once

#include "generator/draw_source.hpp"
#include "generator/elements.hpp"
#include "output/case_output.hpp"
#include "tally/merge_tally.hpp"

#include <functional>
#include <string>

namespace cases {

using TallyFunction = std::function<Answer(const Elements&)>;

// Writes the files of every case number from generated_first_case to generated_last_case. A
// rejected attempt writes nothing; the next attempt continues the draws. Throws Failure from
// `output`.
void generate_cases(DrawSource& draws, CaseOutput& output, const TallyFunction& tally);

// The same with the project's RelationTally, which leaves a rejected attempt's sums unlisted.
void generate_cases(DrawSource& draws, CaseOutput& output);

} // namespace cases
