#include "checking/case_check.hpp"

#include "checking/provenance.hpp"
#include "failure.hpp"
#include "system/parallel_loop.hpp"
#include "system/usable_cpus.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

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

// Whether the eight characters at `text` are digits, and the number they spell into `value`:
// read as one little-endian word, the first character its lowest byte.
bool read_eight_digits(const char* text, std::uint64_t& value) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    constexpr std::uint64_t zeros = 0x3030303030303030U;
    constexpr std::uint64_t high_halves = 0xF0F0F0F0F0F0F0F0U;
    // From '0' to '9', each byte's high half is 3, and still 3 once 6 is added: both differences
    // from the zeros are none, tested without a branch.
    const bool all_digits =
        (((word & high_halves) ^ zeros) | (((word + 0x0606060606060606U) & high_halves) ^ zeros)) ==
        0;
    word -= zeros;
    // Pairs, then fours, then all eight.
    word = (word * 10 + (word >> 8U)) & 0x00FF00FF00FF00FFU;
    word = (word * 100 + (word >> 16U)) & 0x0000FFFF0000FFFFU;
    value = (word * 10000 + (word >> 32U)) & 0xFFFFFFFFU;
    return all_digits;
}

// Whether `text` is exactly `sums` as answer_file_text writes them, each followed by its space.
// The text's numbers are read and compared, eight digits at once where the byte order allows:
// forming the text of a million sums took three times as long. A number read with exactly the
// digit count of its sum, and equal to it, starts with no zero, so it is written as the sum is.
// The sums are ascending, so that their digit count only grows; were they not, a number would
// be read with too many digits and the text taken as differing, to be read strictly.
bool is_written_sums(std::string_view text, std::span<const Sum> sums) {
    std::size_t at = 0;
    std::size_t digits = 1;
    std::uint64_t next_power = 10;
    for (const Sum sum : sums) {
        while (sum >= next_power) {
            ++digits;
            next_power *= 10;
        }
        if (text.size() - at <= digits || text[at + digits] != ' ') {
            return false;
        }
        const char* const number = text.data() + at;
        std::uint64_t value = 0;
        std::size_t read = 0;
        bool all_digits = true;
        if constexpr (std::endian::native == std::endian::little) {
            if (digits >= 8) {
                all_digits = read_eight_digits(number, value);
                read = 8;
            }
        }
        // Tested once per number: a branch per digit cost more than the digits.
        for (; read < digits; ++read) {
            const unsigned digit = static_cast<unsigned char>(number[read]) - unsigned{'0'};
            all_digits = all_digits && digit <= 9;
            value = value * 10 + digit;
        }
        if (!all_digits || value != sum) {
            return false;
        }
        at += digits + 1;
    }
    return at == text.size();
}

// How many bytes the first `count` of the ascending `sums` take as written, spaces included: each
// takes one digit and its space, and one more digit for each power of ten it reaches.
std::size_t written_size(std::span<const Sum> sums, std::size_t count) {
    std::size_t size = 2 * count;
    for (std::uint64_t power = 10; power <= std::numeric_limits<Sum>::max(); power *= 10) {
        const auto reaching = static_cast<std::size_t>(
            std::lower_bound(sums.begin(), sums.end(), power) - sums.begin());
        size += count > reaching ? count - reaching : 0;
    }
    return size;
}

// Whether `text` is exactly what answer_file_text writes for `answer`. A long list of sums, that
// of a hand-made case whose sums are all distinct, is compared in parts on threads of their own:
// on its own thread it was the longest step of a whole check.
bool is_written_answer(std::string_view text, const Answer& answer) {
    std::array<char, 20> best{};
    char* const best_end =
        std::to_chars(best.data(), best.data() + best.size(), answer.best_multiplicity).ptr;
    const std::string head = std::string(best.data(), best_end) + std::string(line_end);
    if (!text.starts_with(head)) {
        return false;
    }
    text.remove_prefix(head.size());
    const std::span<const Sum> sums = answer.best_sums;
    if (written_size(sums, sums.size()) != text.size()) {
        return false;
    }
    constexpr std::size_t parts = 4;
    constexpr std::size_t shortest_part = std::size_t{1} << 16;
    if (sums.size() < parts * shortest_part) {
        return is_written_sums(text, sums);
    }
    std::array<bool, parts> matches{};
    const auto compare_part = [&](std::size_t part) {
        const std::size_t first = sums.size() * part / parts;
        const std::size_t end = sums.size() * (part + 1) / parts;
        const std::size_t from = written_size(sums, first);
        matches[part] = is_written_sums(text.substr(from, written_size(sums, end) - from),
                                        sums.subspan(first, end - first));
    };
    {
        // A part beyond the CPUs this process may use is compared here, after the others start.
        const std::size_t helpers = std::min<std::size_t>(parts, usable_cpus()) - 1;
        std::vector<std::jthread> started;
        for (std::size_t part = 1; part < parts; ++part) {
            if (part <= helpers) {
                try {
                    started.emplace_back(compare_part, part);
                    continue;
                } catch (const std::system_error&) { // no thread to be had: compared here
                }
            }
            compare_part(part);
        }
        compare_part(0);
    }
    return std::all_of(matches.begin(), matches.end(), [](bool match) { return match; });
}

std::string missing_files(const DiscoveredCase& found) {
    const std::string input_name = input_file_name(found.case_number);
    const std::string answer_name = answer_file_name(found.case_number);
    if (!found.has_input && !found.has_answer) {
        return input_name + " and " + answer_name + " are missing";
    }
    if (found.has_input) {
        return answer_name + " is missing (" + answer_writing_command(found.case_number) +
               " writes it)";
    }
    return input_name + " is missing";
}

// The first step of a check, on the calling thread: the input read into `verdict`. Returns
// false, with the case's fault, when there is no input to tally.
bool read_case_input(CaseFileSource& files, const std::filesystem::path& folder,
                     const DiscoveredCase& found, CaseVerdict& verdict) {
    verdict.case_number = found.case_number;
    const std::string input_name = input_file_name(found.case_number);
    try {
        if (!found.has_input) {
            throw Failure(missing_files(found));
        }
        verdict.elements =
            read_input_file(input_name,
                            files.load(folder / input_name, input_name,
                                       max_input_file_size(rules_of_case(found.case_number))),
                            rules_of_case(found.case_number));
        return true;
    } catch (const Failure& failure) {
        verdict.description = failure.what();
        return false;
    }
}

// The two halves of the rest of a check, which may run on different threads at once: the
// answer recomputed from the input, and the answer file loaded. An input without its answer is
// tallied all the same, for the provenance check.
struct CaseWork {
    Answer expected;
    std::string answer_text;
    std::string load_failure; // the message, if the answer file could not be loaded
    std::atomic<int> halves_done{0};
};

void tally_case(const DiscoveredCase& found, OwnTally& tally, CaseVerdict& verdict,
                CaseWork& work) {
    // Sums that are all distinct fail a case that needs more, so it needs no listing.
    const bool listed =
        found.has_answer && rules_of_case(found.case_number).least_best_multiplicity <= 1;
    work.expected =
        tally.count(verdict.elements, listed ? DistinctSums::listed : DistinctSums::unlisted);
    verdict.recomputed_best_multiplicity = work.expected.best_multiplicity;
}

void load_answer(CaseFileSource& files, const std::filesystem::path& folder,
                 const DiscoveredCase& found, const CaseVerdict& verdict, CaseWork& work) {
    if (!found.has_answer) {
        return;
    }
    const std::string answer_name = answer_file_name(found.case_number);
    try {
        work.answer_text = files.load(
            folder / answer_name, answer_name,
            max_answer_file_size(rules_of_case(found.case_number), verdict.elements.size()));
    } catch (const Failure& failure) {
        work.load_failure = failure.what();
    }
}

// Once both halves are done: the verdict, with the faults in the order a reader meets them.
void judge_case(const DiscoveredCase& found, CaseWork& work, CaseVerdict& verdict) {
    const std::string input_name = input_file_name(found.case_number);
    const std::string answer_name = answer_file_name(found.case_number);
    const CaseRules rules = rules_of_case(found.case_number);
    const Answer& expected = work.expected;
    try {
        if (!found.has_answer) {
            throw Failure(missing_files(found));
        }
        if (expected.best_multiplicity < rules.least_best_multiplicity) {
            throw Failure(input_name + ": all subset sums are distinct, so this is no case");
        }
        if (!work.load_failure.empty()) {
            throw Failure(work.load_failure);
        }
        // Any other text, CRLF line ends or a fault, is read strictly.
        if (!is_written_answer(work.answer_text, expected)) {
            const AnswerFile answer =
                read_answer_file(answer_name, work.answer_text, rules, verdict.elements.size());
            compare_answers(answer_name, answer, expected, input_name);
        }
        verdict.verified = true;
        verdict.description = "ok, best multiplicity " +
                              std::to_string(expected.best_multiplicity) + ", " +
                              std::to_string(expected.best_sums.size()) +
                              (expected.best_sums.size() == 1 ? " sum" : " sums");
    } catch (const Failure& failure) {
        verdict.description = failure.what();
    }
    // The answer's text and sums, some megabytes for a hand-made case, go now.
    work.expected = {};
    work.answer_text.clear();
    work.answer_text.shrink_to_fit();
}

// Runs task(index, tally) for every index below `count` on up to `threads` threads, each with a
// tally of its own; the calling thread's is `own`.
template <typename Task>
void check_in_parallel(std::size_t count, unsigned threads, OwnTally& own, const Task& task) {
    run_in_parallel(count, threads, [&](std::size_t thread, const auto& take) {
        std::optional<OwnTally> made;
        OwnTally& tally = thread == 0 ? own : made.emplace();
        while (const auto index = take()) {
            task(*index, tally);
        }
    });
}

} // namespace

CaseVerdict check_case(CaseFileSource& files, const std::filesystem::path& folder,
                       const DiscoveredCase& found, OwnTally& tally) {
    CaseVerdict verdict;
    if (read_case_input(files, folder, found, verdict)) {
        CaseWork work;
        tally_case(found, tally, verdict, work);
        load_answer(files, folder, found, verdict, work);
        judge_case(found, work, verdict);
    }
    return verdict;
}

FolderVerdicts check_cases(CaseFileSource& files, const std::filesystem::path& folder,
                           const CaseFolder& found, DrawSource& draws, unsigned threads) {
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

    // The inputs first, since they decide which of the generator's attempts need a tally; then
    // the tallies of both, all on the threads.
    FolderVerdicts verdicts;
    verdicts.cases.resize(wanted.size());
    std::vector<std::size_t> to_tally;
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        if (read_case_input(files, folder, wanted[index], verdicts.cases[index])) {
            to_tally.push_back(index);
        }
    }
    GeneratorReplay replay(draws);
    const std::vector<std::size_t> recounts = replay.attempts_to_recount(verdicts.cases);
    // Each case is two tasks, its answer file loaded and its input tallied; whichever ends last
    // judges the case. The loads come first: they are short, and a large one then runs beside
    // its tally.
    std::vector<CaseWork> work(to_tally.size());
    const std::size_t cases = to_tally.size();
    OwnTally tally;
    check_in_parallel(2 * cases + recounts.size(), threads, tally,
                    [&](std::size_t task, OwnTally& own) {
                        if (task >= 2 * cases) {
                            replay.recount(recounts[task - 2 * cases], own);
                            return;
                        }
                        const std::size_t index = to_tally[task % cases];
                        CaseWork& its = work[task % cases];
                        if (task < cases) {
                            load_answer(files, folder, wanted[index], verdicts.cases[index], its);
                        } else {
                            tally_case(wanted[index], own, verdicts.cases[index], its);
                        }
                        if (++its.halves_done == 2) {
                            judge_case(wanted[index], its, verdicts.cases[index]);
                        }
                    });
    verdicts.differing_inputs = replay.differing_inputs(verdicts.cases, tally);
    return verdicts;
}

} // namespace cases
