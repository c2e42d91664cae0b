/*
 * Draws a set of elements, tallies it and writes its two files only if the tally is accepted. The
 * case number advances only after both files are handed over, so a rejected set costs draws but
 * leaves no gap in the numbering.
 */
#include "generator/case_generator.hpp"

#include "tally/relation_tally.hpp"

namespace cases {

void generate_cases(DrawSource& draws, CaseOutput& output, const TallyFunction& tally) {
    for (int case_number = generated_first_case; case_number <= generated_last_case;) {
        const Elements elements = draw_elements(draws);
        const Answer result = tally(elements);
        if (!is_accepted(result)) {
            continue;
        }
        output.replace(input_file_name(case_number), input_file_text(elements));
        output.replace(answer_file_name(case_number), answer_file_text(result));
        ++case_number;
    }
}

void generate_cases(DrawSource& draws, CaseOutput& output) {
    // One tally object serves every attempt; the lambda's reference holds because the call returns
    // first.
    RelationTally tally;
    generate_cases(draws, output, [&tally](const Elements& elements) {
        return tally.count(elements, Listing::accepted_only);
    });
}

} // namespace cases
