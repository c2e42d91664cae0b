#include "checking/case_check.hpp"

#include "checking/plain_tally.hpp"
#include "failure.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace cases {

namespace {

// The first difference between the answer as written and as recomputed from `input_name`.
void compare_answers(const std::string& name, const AnswerFile& written, const Answer& expected,
                     const std::string& input_name) {
    const std::string source = " (recomputed from " + input_name + ")";
    if (written.answer.best_multiplicity != expected.best_multiplicity) {
        fail_at(name, {1, 1},
                "best multiplicity " + std::to_string(written.answer.best_multiplicity) +
                    ", expected " + std::to_string(expected.best_multiplicity) + source);
    }
    const auto& sums = written.answer.best_sums;
    const auto& wanted = expected.best_sums;
    const auto [differing, _] =
        std::mismatch(sums.begin(), sums.end(), wanted.begin(), wanted.end());
    const auto index = static_cast<std::size_t>(differing - sums.begin());
    const TextPosition position{2, written.sum_columns[index]};
    if (index < sums.size() && index < wanted.size()) {
        fail_at(name, position,
                "sum " + std::to_string(sums[index]) + ", expected " +
                    std::to_string(wanted[index]) + source);
    }
    if (index < wanted.size()) {
        fail_at(name, position,
                "the sums end here, expected " + std::to_string(wanted[index]) + source);
    }
    if (index < sums.size()) {
        fail_at(name, position,
                "sum " + std::to_string(sums[index]) + ", expected no more sums" + source);
    }
}

std::string missing_files(const DiscoveredCase& found) {
    const std::string input_name = input_file_name(found.case_number);
    const std::string answer_name = answer_file_name(found.case_number);
    if (!found.has_input && !found.has_answer) {
        return input_name + " and " + answer_name + " are missing";
    }
    return (found.has_input ? answer_name : input_name) + " is missing";
}

} // namespace

CaseVerdict check_case(CaseFileSource& files, const std::filesystem::path& folder,
                       const DiscoveredCase& found) {
    CaseVerdict verdict;
    verdict.case_number = found.case_number;
    const std::string input_name = input_file_name(found.case_number);
    const std::string answer_name = answer_file_name(found.case_number);
    const CaseRules rules = rules_of_case(found.case_number);
    try {
        if (found.has_input) {
            const std::string input_text =
                files.load(folder / input_name, input_name, max_input_file_size(rules));
            verdict.elements = read_input_file(input_name, input_text, rules);
        }
        if (!found.has_input || !found.has_answer) {
            throw Failure(missing_files(found));
        }
        const Answer expected = plain_tally(verdict.elements);
        verdict.recomputed_best_multiplicity = expected.best_multiplicity;
        if (expected.best_multiplicity < rules.least_best_multiplicity) {
            throw Failure(input_name + ": all subset sums are distinct, so this is no case");
        }
        const std::string answer_text =
            files.load(folder / answer_name, answer_name,
                       max_answer_file_size(rules, verdict.elements.size()));
        const AnswerFile answer =
            read_answer_file(answer_name, answer_text, rules, verdict.elements.size());
        compare_answers(answer_name, answer, expected, input_name);
        verdict.verified = true;
        verdict.description = "ok, best multiplicity " +
                              std::to_string(expected.best_multiplicity) + ", " +
                              std::to_string(expected.best_sums.size()) +
                              (expected.best_sums.size() == 1 ? " sum" : " sums");
    } catch (const Failure& failure) {
        verdict.description = failure.what();
    }
    return verdict;
}

std::vector<CaseVerdict> check_cases(CaseFileSource& files, const std::filesystem::path& folder,
                                     const CaseFolder& found, unsigned threads) {
    std::vector<DiscoveredCase> wanted = found.cases;
    for (int number = generated_first_case; number <= generated_last_case; ++number) {
        if (std::none_of(wanted.begin(), wanted.end(), [number](const DiscoveredCase& present) {
                return present.case_number == number;
            })) {
            wanted.push_back({number, false, false});
        }
    }
    std::sort(wanted.begin(), wanted.end(),
              [](const DiscoveredCase& left, const DiscoveredCase& right) {
                  return left.case_number < right.case_number;
              });

    std::vector<CaseVerdict> verdicts(wanted.size());
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    const auto work = [&] {
        try {
            for (std::size_t index = next++; index < wanted.size(); index = next++) {
                verdicts[index] = check_case(files, folder, wanted[index]);
            }
        } catch (...) { // out of memory, most likely: carried to the caller's thread
            const std::lock_guard lock(failure_lock);
            failure = std::current_exception();
            next = wanted.size();
        }
    };
    std::vector<std::jthread> workers;
    const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1U), wanted.size()) - 1;
    for (std::size_t started = 0; started < helpers; ++started) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) { // no thread to be had: the others do its share
            break;
        }
    }
    work();
    workers.clear();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return verdicts;
}

} // namespace cases
