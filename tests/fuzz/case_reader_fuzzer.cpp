// libFuzzer target for the strict readers of case files. The first byte picks the reader: 'I'
// the input file's, anything else the answer file's; the rest is the file's text.
#include "case_files/case_reader.hpp"
#include "failure.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] == 'I') {
            cases::read_input_file("fuzz.in", text);
        } else {
            const cases::AnswerFile answer = cases::read_answer_file("fuzz.out", text);
            cases::position_of_sum(text, answer.sums.size());
        }
    } catch (const cases::Failure&) {
        // Refusing malformed text is the expected outcome.
    }
    return 0;
}
