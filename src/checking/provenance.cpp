#include "checking/provenance.hpp"

#include "checking/plain_tally.hpp"
#include "generator/elements.hpp"

#include <algorithm>
#include <map>

namespace cases {

std::vector<int> inputs_differing_from_generator(const std::vector<CaseVerdict>& verdicts,
                                                 DrawSource& draws) {
    std::map<std::vector<std::uint32_t>, std::uint32_t> known_best;
    std::map<int, const std::vector<std::uint32_t>*> folder_inputs;
    for (const CaseVerdict& verdict : verdicts) {
        if (verdict.recomputed_best_multiplicity != 0) {
            known_best.emplace(verdict.elements, verdict.recomputed_best_multiplicity);
        }
        if (is_generated_case(verdict.case_number)) {
            folder_inputs[verdict.case_number] = &verdict.elements;
        }
    }
    const std::uint32_t least_best = rules_of_case(generated_first_case).least_best_multiplicity;
    std::vector<int> differing;
    for (int case_number = generated_first_case; case_number <= generated_last_case;) {
        const Elements drawn = draw_elements(draws);
        const std::vector<std::uint32_t> attempt(drawn.begin(), drawn.end());
        const auto known = known_best.find(attempt);
        const std::uint32_t best =
            known != known_best.end() ? known->second : plain_tally(attempt).best_multiplicity;
        if (best < least_best) {
            continue;
        }
        const auto input = folder_inputs.find(case_number);
        if (input == folder_inputs.end() || *input->second != attempt) {
            differing.push_back(case_number);
        }
        ++case_number;
    }
    return differing;
}

std::string provenance_line(const std::vector<int>& differing) {
    if (differing.empty()) {
        return "inputs " + std::to_string(generated_first_case) + " to " +
               std::to_string(generated_last_case) + " are the generator's own cases";
    }
    std::string numbers;
    for (std::size_t index = 0; index < differing.size(); ++index) {
        if (index > 0) {
            numbers += index + 1 == differing.size() ? " and " : ", ";
        }
        numbers += std::to_string(differing[index]);
    }
    return differing.size() == 1
               ? "input of " + numbers + " differs from the generator's case (checked all the same)"
               : "inputs of " + numbers +
                     " differ from the generator's cases (checked all the same)";
}

} // namespace cases
