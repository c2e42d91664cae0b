/*
 * Draws elements, tallies them and writes an input and answer file for each accepted draw, going
 * through the case numbers in order.
 */
#include "case_generator.hpp"

namespace cases {

std::string input_file_name(int case_number) {
    return "." + std::to_string(case_number) + ".in";
}

std::string answer_file_name(int case_number) {
    return "." + std::to_string(case_number) + ".out";
}

void generate_cases(DrawSource& draws, CaseOutput& output, const TallyFunction& tally) {
    for (int case_number = first_case; case_number <= last_case;) {
        const Elements elements = draw_elements(draws);
        const Tally result = tally(elements);
        // The number is not advanced here, so the same case is tried again with fresh draws;
        // nothing limits the number of tries.
        if (!is_accepted(result)) {
            continue;
        }
        output.replace(input_file_name(case_number), input_file_text(elements));
        output.replace(answer_file_name(case_number), answer_file_text(result));
        ++case_number;
    }
}

void generate_cases(DrawSource& draws, CaseOutput& output) {
    SubsetSumCounter counter;
    generate_cases(draws, output,
                   [&counter](const Elements& elements) { return counter.count(elements); });
}

} // namespace cases
