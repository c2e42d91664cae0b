#include "checking/case_check.hpp"

#include "case_files/case_reader.hpp"
#include "failure.hpp"

namespace cases {

namespace {

// The first difference between the answer as written and as recomputed.
void compare_answers(const std::string& name, std::string_view text, const AnswerFile& written,
                     const Answer& expected) {
    if (written.best_multiplicity != expected.best_multiplicity) {
        fail_at(name, {1, 1},
                "best multiplicity " + std::to_string(written.best_multiplicity) + ", expected " +
                    std::to_string(expected.best_multiplicity));
    }
    const auto& sums = written.sums;
    const auto& wanted = expected.best_sums;
    std::size_t index = 0;
    while (index < sums.size() && index < wanted.size() && sums[index] == wanted[index]) {
        ++index;
    }
    const TextPosition position = position_of_sum(text, index);
    if (index < sums.size() && index < wanted.size()) {
        fail_at(name, position,
                "sum " + std::to_string(sums[index]) + ", expected " +
                    std::to_string(wanted[index]));
    }
    if (index < wanted.size()) {
        fail_at(name, position, "the sums end here, expected " + std::to_string(wanted[index]));
    }
    if (index < sums.size()) {
        fail_at(name, position, "sum " + std::to_string(sums[index]) + ", expected no more sums");
    }
}

} // namespace

CaseVerdict check_case(const std::filesystem::path& folder, int case_number,
                       SubsetSumCounter& counter) {
    const std::string input_name = input_file_name(case_number);
    const std::string answer_name = answer_file_name(case_number);
    const CaseRules rules = rules_of_case(case_number);
    try {
        const std::string input_text =
            load_case_file(folder / input_name, input_name, max_input_file_size(rules));
        const std::vector<std::uint32_t> elements = read_input_file(input_name, input_text);
        const Answer expected = counter.count(elements);
        if (!is_accepted(expected)) {
            throw Failure(input_name + ": all subset sums are distinct, so this is no case");
        }
        const std::string answer_text = load_case_file(
            folder / answer_name, answer_name, max_answer_file_size(rules, elements.size()));
        const AnswerFile answer = read_answer_file(answer_name, answer_text);
        compare_answers(answer_name, answer_text, answer, expected);
        return {true, "ok, best multiplicity " + std::to_string(expected.best_multiplicity) + ", " +
                          std::to_string(expected.best_sums.size()) + " sums"};
    } catch (const Failure& failure) {
        return {false, failure.what()};
    }
}

} // namespace cases
