// solve-case: the task's model solution. Reads one case input as a judge feeds it and writes the
// answer in exactly the answer file's format.
#include "case_files/case_format.hpp"
#include "case_files/judge_input.hpp"
#include "command_line/program_shell.hpp"
#include "failure.hpp"
#include "output/signal_rollback.hpp"
#include "output/standard_output.hpp"
#include "system/system_reason.hpp"
#include "tally/relation_tally.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr const char* usage =
    "Usage: solve-case [--]\n"
    "Reads a case input from standard input (the element count from 1 to 20, then the elements\n"
    "from 1 to 99999999, separated by any whitespace) and writes its answer to standard output\n"
    "in the answer file's format.\n"
    "Exit status: 0 when answered, 1 for bad input or input that cannot be read, 2 on a usage\n"
    "error or when the answer cannot be written.\n";

// The one call of the tally, so that another one can take its place.
cases::Answer model_answer(std::span<const std::uint32_t> elements) {
    cases::RelationTally tally;
    return tally.count(elements, cases::Listing::full);
}

constexpr cases::Program program{"solve-case", usage, CASES_VERSION};

int solve() {
    std::vector<std::uint32_t> elements;
    try {
        elements = cases::read_judge_input("standard input", std::cin);
    } catch (const cases::Failure& failure) {
        std::fprintf(stderr, "solve-case: %s\n", failure.what());
        return 1;
    }
#ifdef _WIN32
    // The answer carries its own CRLF; text mode would make it CR CR LF.
    if (_setmode(_fileno(stdout), _O_BINARY) == -1) {
        throw cases::Failure("cannot write the answer: " + cases::system_reason(errno));
    }
#endif
    // Streamed: the whole text of a long answer would cost more in page faults than in writing.
    cases::write_answer_file_text(model_answer(elements), [](std::string_view piece) {
        cases::write_standard_output(piece, "the answer");
    });
    return 0;
}

int run(const std::vector<std::string>& words) {
    const cases::ScannedCommandLine scanned = cases::scan_command_line(words, {}, {});
    if (const auto answered = cases::answer_help_or_version(program, scanned)) {
        return *answered;
    }
    if (scanned.error) {
        return cases::usage_error(program, *scanned.error);
    }
    if (!scanned.operands.empty()) {
        return cases::usage_error(program, "unexpected argument " + scanned.operands.front());
    }
    cases::ignore_file_size_signal();
    std::ios::sync_with_stdio(false);
    return solve();
}

} // namespace

int main(int argc, char** argv) {
    return cases::run_program(program, [&] { return run(cases::program_arguments(argc, argv)); });
}
