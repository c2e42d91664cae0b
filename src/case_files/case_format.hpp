// The case files' format, shared by every program that writes, reads or grades them: the file
// names and case numbering, the ranges of elements and sums, the rules that generated and
// hand-made cases keep, the size caps that follow from them, and the writers of both files.
//
// Input file ".N.in":   the element count, a line end, then every element followed by one space.
// Answer file ".N.out": the best multiplicity, a line end, then every sum reached that often,
//                       ascending, each followed by one space.
// Numbers are plain decimal; the files end right after the last space, with no line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

// The case numbers the generator writes; any other positive number names a hand-made case.
inline constexpr int generated_first_case = 16;
inline constexpr int generated_last_case = 30;
inline constexpr std::size_t generated_element_count = 20;
// A drawn attempt whose best multiplicity is lower (all its sums distinct) is no case.
inline constexpr std::uint32_t least_generated_best_multiplicity = 2;

inline constexpr std::size_t max_element_count = 20;
inline constexpr std::uint32_t element_limit = 100'000'000; // every element lies below it
inline constexpr std::uint32_t max_element = element_limit - 1;

using Sum = std::uint32_t;

inline constexpr Sum max_sum = max_element_count * max_element;
inline constexpr std::uint32_t max_best_multiplicity = std::uint32_t{1} << max_element_count;

static_assert(std::uint64_t{max_element_count} * max_element <= std::numeric_limits<Sum>::max(),
              "every subset sum must fit in a Sum");

// What an answer file says, whoever computed it.
struct Answer {
    std::uint32_t best_multiplicity = 0; // the most subsets (the empty one included) on one sum
    std::vector<Sum> best_sums;          // every sum reached that often, ascending

    friend bool operator==(const Answer&, const Answer&) = default;
};

#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif

std::string input_file_name(int case_number);  // ".16.in"
std::string answer_file_name(int case_number); // ".16.out"
// What a setter types to write a missing answer file: "solve-case < .8.in > .8.out".
std::string answer_writing_command(int case_number);

enum class CaseFileKind { input, answer };

struct CaseFileName {
    int case_number;
    CaseFileKind kind;
};

// The largest case number: every case number fits in an int.
inline constexpr int max_case_number = 999'999'999;

// The case a file name stands for: ".N.in" or ".N.out" with N a positive decimal number without
// sign or leading zero, at most max_case_number. Anything else is no case file.
std::optional<CaseFileName> parse_case_file_name(std::string_view name);

// A name of that form whose N is larger than max_case_number: plainly meant as a case file, but
// no case can have its number.
bool is_oversized_case_file_name(std::string_view name);

// A name of the looser form that a person means for a case file: ignoring letter case, an
// optional dot, decimal digits, then ".in" or ".out" ("4.in", ".01.in", ".16.IN", "16.out").
// Every case file name has it too; the readers name the others as ignored.
bool looks_like_case_file_name(std::string_view name);

bool is_generated_case(int case_number);

// What a valid case of a number keeps.
struct CaseRules {
    std::size_t fewest_elements;
    std::size_t most_elements;
    std::uint32_t least_best_multiplicity;
};

// Generated cases: exactly 20 elements, and at least two subsets on the best sums. Hand-made
// cases: 1 to 20 elements, and any best multiplicity.
CaseRules rules_of_case(int case_number);

// The largest valid files under `rules`, with CRLF line ends and the longest numbers: the
// readers refuse anything larger without reading it whole.
std::size_t max_input_file_size(const CaseRules& rules);
std::size_t max_answer_file_size(const CaseRules& rules, std::size_t element_count);

std::string input_file_text(std::span<const std::uint32_t> elements);
std::string answer_file_text(const Answer& answer);

// Receives a file's text piece by piece.
using TextSink = std::function<void(std::string_view)>;

// The same text as answer_file_text, handed to `write` in pieces of at most 64 KiB: a long answer
// (11.5 MB for twenty elements whose sums are all distinct) is never held whole.
void write_answer_file_text(const Answer& answer, const TextSink& write);

// How the readers' messages name the element at `index` of `count`: "element 3 of 5".
std::string element_name(std::size_t index, std::size_t count);

} // namespace cases
