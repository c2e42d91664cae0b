// solve-case with the plain enumeration into an ordered map in place of the project's tally: the
// naive solution that grading must turn away on time.
#include "case_files/case_format.hpp"
#include "case_files/judge_input.hpp"
#include "failure.hpp"
#include "support/reference_tally.hpp"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    std::ios::sync_with_stdio(false);
    try {
        const auto elements = cases::read_judge_input("standard input", std::cin);
        const std::string text = cases::answer_file_text(cases::testing::reference_tally(elements));
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            std::fputs("solve-case-map: cannot write the answer\n", stderr);
            return 2;
        }
    } catch (const cases::Failure& failure) {
        std::fprintf(stderr, "solve-case-map: %s\n", failure.what());
        return 1;
    }
}
