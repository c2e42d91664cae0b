// gen-cases with the plain enumeration into an ordered map in place of the project's tally: the
// baseline that the whole-run benchmark compares against.
#include "generator/case_generator.hpp"
#include "support/reference_tally.hpp"

int main() {
    const auto draws = cases::make_default_draws();
    cases::FolderOutput output(".");
    cases::generate_cases(*draws, output, [](const cases::Elements& elements) {
        return cases::testing::reference_tally(elements);
    });
}
