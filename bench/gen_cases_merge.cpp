// gen-cases with the merge tally alone, as the generator was before the relation tally: the
// baseline that shows what the relation tally gains in a whole run.
#include "generator/case_generator.hpp"
#include "tally/merge_tally.hpp"

int main() {
    const auto draws = cases::make_default_draws();
    cases::FolderOutput output(".");
    cases::MergeTally merge;
    cases::generate_cases(*draws, output, [&merge](const cases::Elements& elements) {
        return merge.count(elements);
    });
}
