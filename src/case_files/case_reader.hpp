// Strict reading of the case files: exactly the format the generator writes, with LF or CRLF line
// ends. The first fault is reported with the file, the line and the column where it stands.
#pragma once

#include "case_files/case_format.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

struct TextPosition {
    std::size_t line;
    std::size_t column;
};

struct AnswerFile {
    std::uint32_t best_multiplicity = 0;
    std::vector<Sum> sums; // strictly ascending, at least one
};

// Each throws Failure, "NAME: line L, column C: what is wrong", for the first fault of `text`.
std::vector<std::uint32_t> read_input_file(std::string_view name, std::string_view text);
AnswerFile read_answer_file(std::string_view name, std::string_view text);

// Where a number stands in an answer file that read_answer_file accepted: the first line, or the
// second line at the sum with this index (one past the last: right after the last sum).
TextPosition position_of_sum(std::string_view text, std::size_t index);

// Throws Failure, "NAME: line L, column C: what", for a fault at `position` of the file `name`.
[[noreturn]] void fail_at(std::string_view name, TextPosition position, const std::string& what);

// The whole content of a regular file, refused without being read whole if it is larger than
// `size_limit`. Throws Failure, "NAME: reason", if it cannot be read.
std::string load_case_file(const std::filesystem::path& path, std::string_view name,
                           std::size_t size_limit);

} // namespace cases
