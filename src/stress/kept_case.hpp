// The shrunk input of a failure kept as a hand-made case pair, so that it can join the setter's
// own cases: written in the case-file format by the temporary-file protocol, under a number of
// its own, without ever replacing a file.
#pragma once

#include "case_files/case_format.hpp"
#include "output/file_system.hpp"

#include <filesystem>
#include <span>
#include <string_view>

namespace cases {

// Writes `elements` and their `answer` into `folder` as ".N.in" and ".N.out", with N the first
// number outside the generated cases' whose two names are both free, and returns N. A name that
// is taken meanwhile moves on to the next number. Throws Failure if the folder cannot be listed
// or a file cannot be written; then neither file of the pair is left.
int keep_case(const std::filesystem::path& folder, std::span<const std::uint32_t> elements,
              const Answer& answer, FileSystem& files = system_file_system());

// The same with the answer file's text as it is: a second solution's output, which may follow
// an output rule of its own.
int keep_case(const std::filesystem::path& folder, std::span<const std::uint32_t> elements,
              std::string_view answer_text, FileSystem& files = system_file_system());

} // namespace cases
