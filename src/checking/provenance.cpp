/*
 * Replays the generator's draws and works out which attempt became which case. The calls have an
 * order: attempts_to_recount draws the attempts and sizes the results, recount fills in single
 * results, and differing_inputs then walks the attempts, accepting or rejecting each by its best
 * multiplicity. attempts_ and recounted_best_ share their index.
 */
#include "checking/provenance.hpp"

#include "generator/elements.hpp"

#include <map>
#include <set>

namespace cases {

GeneratorReplay::GeneratorReplay(DrawSource& draws) : draws_(draws) {}

// Draws up to `index` in sequence and keeps the results, so asking again costs no draw. A later
// call that draws more may move the vectors and invalidate the reference returned.
const std::vector<std::uint32_t>& GeneratorReplay::attempt(std::size_t index) {
    while (attempts_.size() <= index) {
        const Elements drawn = draw_elements(draws_);
        attempts_.emplace_back(drawn.begin(), drawn.end());
    }
    return attempts_[index];
}

std::vector<std::size_t>
GeneratorReplay::attempts_to_recount(const std::vector<CaseVerdict>& verdicts) {
    std::set<std::vector<std::uint32_t>> inputs;
    for (const CaseVerdict& verdict : verdicts) {
        if (!verdict.elements.empty()) {
            inputs.insert(verdict.elements);
        }
    }
    std::vector<std::size_t> unknown;
    // Both ends count, hence the + 1: cases 16 to 30 would be 15.
    constexpr auto generated_cases =
        static_cast<std::size_t>(generated_last_case - generated_first_case + 1);
    for (std::size_t index = 0; index < generated_cases; ++index) {
        if (!inputs.contains(attempt(index))) {
            unknown.push_back(index);
        }
    }
    // Sized here, before any recount, so that concurrent recounts only write to elements of their
    // own and the vector never grows under them.
    recounted_best_.resize(attempts_.size(), 0);
    return unknown;
}

// `attempt` must already be drawn. The tally keeps buffers between calls, so threads running at
// once each need their own.
void GeneratorReplay::recount(std::size_t attempt, OwnTally& tally) {
    recounted_best_[attempt] =
        tally.count(attempts_[attempt], DistinctSums::unlisted).best_multiplicity;
}

std::vector<int> GeneratorReplay::differing_inputs(const std::vector<CaseVerdict>& verdicts,
                                                   OwnTally& tally) {
    std::map<std::vector<std::uint32_t>, std::uint32_t> known_best;
    std::map<int, const std::vector<std::uint32_t>*> folder_inputs;
    for (const CaseVerdict& verdict : verdicts) {
        // A best multiplicity of 0 means there is no tally to reuse.
        if (verdict.recomputed_best_multiplicity != 0) {
            known_best.emplace(verdict.elements, verdict.recomputed_best_multiplicity);
        }
        if (is_generated_case(verdict.case_number)) {
            folder_inputs[verdict.case_number] = &verdict.elements;
        }
    }
    std::vector<int> differing;
    std::size_t index = 0;
    // `index` moves on every round, `case_number` only when an attempt is accepted. If attempt 0
    // is rejected, attempt 1 is tried for the same first case.
    for (int case_number = generated_first_case; case_number <= generated_last_case; ++index) {
        const std::vector<std::uint32_t>& drawn = attempt(index);
        // The cheapest source comes first: a recount, then the tally of an equal input, and only
        // then a new tally. Attempts drawn during this loop lie beyond recounted_best_.
        std::uint32_t best = index < recounted_best_.size() ? recounted_best_[index] : 0;
        if (best == 0) {
            const auto known = known_best.find(drawn);
            best = known != known_best.end()
                       ? known->second
                       : tally.count(drawn, DistinctSums::unlisted).best_multiplicity;
        }
        if (best < least_generated_best_multiplicity) {
            continue;
        }
        const auto input = folder_inputs.find(case_number);
        if (input == folder_inputs.end() || *input->second != drawn) {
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
    // Three numbers come out as "16, 17 and 20": the last one gets " and " before it, those
    // between a comma.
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
