// gen-cases: writes the judge data of the subset-sum counting task into the current folder.
// It takes no arguments; any given are ignored.
#include "command_line/program_shell.hpp"
#include "generator/case_generator.hpp"
#include "output/signal_rollback.hpp"

int main() {
    // No usage, no version: it takes no arguments.
    constexpr cases::Program program{"gen-cases", "", "", 1};
    return cases::run_program(program, [] {
        cases::install_signal_rollback();
        const auto draws = cases::make_default_draws();
        cases::FolderOutput output(".");
        cases::generate_cases(*draws, output);
        return 0;
    });
}
