// The loop over the case numbers: draw a case, tally it, and write its pair of files, drawing the
// same case number again while all of its subset sums come out distinct.
#pragma once

#include "case_output.hpp"
#include "draw_source.hpp"
#include "elements.hpp"
#include "subset_sum_tally.hpp"

#include <functional>
#include <string>

namespace cases {

inline constexpr int first_case = 16;
inline constexpr int last_case = 30;

std::string input_file_name(int case_number);  // ".16.in"
std::string answer_file_name(int case_number); // ".16.out"

using TallyFunction = std::function<Tally(const Elements&)>;

// Writes the files of every case number from first_case to last_case. A rejected attempt
// writes nothing; the next attempt continues the draws. Throws Failure from `output`.
void generate_cases(DrawSource& draws, CaseOutput& output, const TallyFunction& tally);

// The same with the project's SubsetSumCounter.
void generate_cases(DrawSource& draws, CaseOutput& output);

} // namespace cases
