// solve-case: the task's model solution. Reads one case input as a judge feeds it and writes the
// answer in exactly the answer file's format.
#include "case_files/case_format.hpp"
#include "case_files/judge_input.hpp"
#include "failure.hpp"
#include "output/signal_rollback.hpp"
#include "system/system_reason.hpp"
#include "tally/relation_tally.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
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

int fail(const std::string& what, int status) {
    std::fprintf(stderr, "solve-case: %s\n", what.c_str());
    return status;
}

int solve() {
    std::vector<std::uint32_t> elements;
    try {
        elements = cases::read_judge_input("standard input", std::cin);
    } catch (const cases::Failure& failure) {
        return fail(failure.what(), 1);
    }
#ifdef _WIN32
    // The answer carries its own CRLF; text mode would make it CR CR LF.
    if (_setmode(_fileno(stdout), _O_BINARY) == -1) {
        return fail("cannot write the answer: " + cases::system_reason(errno), 2);
    }
#endif
    // Streamed: the whole text of a long answer would cost more in page faults than in writing.
    bool written = true;
    cases::write_answer_file_text(model_answer(elements), [&](std::string_view piece) {
        written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    });
    if (!written || std::fflush(stdout) != 0) {
        return fail("cannot write the answer: " + cases::system_reason(errno), 2);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--") {
            if (index + 1 < argc) {
                return fail("unexpected argument " + std::string(argv[index + 1]) + "\n" + usage,
                            2);
            }
            break;
        }
        if (argument == "--help" || argument == "-h") {
            return std::fputs(usage, stdout) < 0 || std::fflush(stdout) != 0
                       ? fail("cannot write the usage: " + cases::system_reason(errno),
                              2)
                       : 0;
        }
        if (argument == "--version") {
            return std::fputs("solve-case " CASES_VERSION "\n", stdout) < 0 ||
                           std::fflush(stdout) != 0
                       ? fail("cannot write the version: " + cases::system_reason(errno),
                              2)
                       : 0;
        }
        return fail((argument.size() > 1 && argument.front() == '-' ? "unknown option "
                                                                    : "unexpected argument ") +
                        std::string(argument) + "\n" + usage,
                    2);
    }
    cases::ignore_file_size_signal();
    std::ios::sync_with_stdio(false);
    try {
        return solve();
    } catch (const std::bad_alloc&) {
        return fail("out of memory", 2);
    }
}
