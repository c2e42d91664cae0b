// Strict reading of the case files: exactly the format the writers produce, with LF or CRLF line
// ends, under the rules of the case's number. The first fault is reported with the file, the line
// and the column where it stands. Files are opened first and judged on the open file, so that
// nothing swapped in after a look at the path is ever read or waited on.
#pragma once

#include "case_files/case_format.hpp"
#include "case_files/text_position.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

// An answer file as read, with where each of its sums stands on the second line.
struct AnswerFile {
    Answer answer;
    // The column of every sum, then the column right after the last sum's space: one more entry
    // than there are sums.
    std::vector<std::uint32_t> sum_columns;
};

// Throw Failure, "NAME: line L, column C: what is wrong", for the first fault of `text`; a fault
// in the spaces and line ends adds "; " and the file's whole layout.
// `element_count` is that of the case's input file: it bounds the multiplicity and the sums.
std::vector<std::uint32_t> read_input_file(std::string_view name, std::string_view text,
                                           const CaseRules& rules);
AnswerFile read_answer_file(std::string_view name, std::string_view text, const CaseRules& rules,
                            std::size_t element_count);

// Where the case files come from. The checker reads only through this, so that tests can swap a
// file between two reads or fail one.
class CaseFileSource {
public:
    virtual ~CaseFileSource() = default;
    // The whole content of the regular file `path`, called `name` in messages, refused without
    // being read whole if it is larger than `size_limit`. Throws Failure, "NAME: what failed".
    virtual std::string load(const std::filesystem::path& path, std::string_view name,
                             std::size_t size_limit) = 0;
};

// Opens the file without waiting (a FIFO or a device cannot block it), judges its type and size
// on the open file, and only then reads it. Each platform implements it with its own calls.
class PlatformFiles final : public CaseFileSource {
public:
    std::string load(const std::filesystem::path& path, std::string_view name,
                     std::size_t size_limit) override;
};

// What a source reports for a file over its cap: "NAME: SIZE bytes, larger than ... (at most
// LIMIT bytes)". No `size` means the file grew past the cap while it was read.
[[noreturn]] void fail_too_large(std::string_view name, std::optional<std::uintmax_t> size,
                                 std::size_t size_limit);

} // namespace cases
