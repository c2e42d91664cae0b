// gen-cases with the merge tally alone, as the generator was before the relation tally: the
// baseline that shows what the relation tally gains in a whole run.
#include "generator/case_generator.hpp"
#include "tally/subset_sum_tally.hpp"

int main() {
    const auto draws = cases::make_default_draws();
    cases::FolderOutput output(".");
    cases::SubsetSumCounter counter;
    cases::generate_cases(*draws, output, [&counter](const cases::Elements& elements) {
        return counter.count(elements);
    });
}
