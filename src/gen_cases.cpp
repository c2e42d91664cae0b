// gen-cases: writes the judge data of the subset-sum counting task into the current folder.
// It takes no arguments; any given are ignored.
#include "failure.hpp"
#include "generator/case_generator.hpp"
#include "output/signal_rollback.hpp"

#include <cstdio>
#include <new>

int main() {
    try {
        cases::install_signal_rollback();
        const auto draws = cases::make_default_draws();
        cases::FolderOutput output(".");
        cases::generate_cases(*draws, output);
        return 0;
    } catch (const cases::Failure& failure) {
        std::fprintf(stderr, "gen-cases: %s\n", failure.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "gen-cases: out of memory\n");
    }
    return 1;
}
