// libFuzzer target for the strict readers of case files. The first byte picks the reader ('I'
// the input file's, anything else the answer file's) and, by its lowest bit, the rules of a
// generated or a hand-made case; the rest is the file's text.
#include "case_files/case_reader.hpp"
#include "failure.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const cases::CaseRules rules = cases::rules_of_case((data[0] & 1U) != 0 ? 16 : 1);
    try {
        if (data[0] == 'I') {
            cases::read_input_file("fuzz.in", text, rules);
        } else {
            const cases::AnswerFile file =
                cases::read_answer_file("fuzz.out", text, rules, cases::max_element_count);
            // Every sum has its column, and one more follows the last.
            if (file.sum_columns.size() != file.answer.best_sums.size() + 1) {
                std::abort();
            }
        }
    } catch (const cases::Failure&) {
        // Refusing malformed text is the expected outcome.
    }
    return 0;
}
