// Whether the inputs of the generated cases are exactly those the generator writes: its draws
// replayed, each attempt accepted or rejected by the checker's own tally.
#pragma once

#include "checking/case_check.hpp"
#include "generator/draw_source.hpp"

#include <string>
#include <vector>

namespace cases {

// The generated case numbers whose input in `verdicts` is missing, unreadable or other than the
// one the generator draws from `draws`. The best multiplicities already recomputed in `verdicts`
// decide the attempts they match, so that an untouched folder costs no tally.
std::vector<int> inputs_differing_from_generator(const std::vector<CaseVerdict>& verdicts,
                                                 DrawSource& draws);

// "inputs 16 to 30 are the generator's own cases", or which differ.
std::string provenance_line(const std::vector<int>& differing);

} // namespace cases
