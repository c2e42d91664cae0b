/*
 * Flushes standard output on each write, so a full disk fails the call that wrote: by exception
 * for report lines, by exit status for program text.
 */
#include "grading/program_output.hpp"

#include "failure.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace cases {

void write_report_line(const std::string& line) {
    if (std::fputs(line.c_str(), stdout) < 0 || std::fputc('\n', stdout) == EOF ||
        std::fflush(stdout) != 0) {
        throw Failure("cannot write the report: " + std::generic_category().message(errno));
    }
}

int write_program_text(const char* program, const char* text) {
    // Unlike fputc above, nothing adds a line end: `text` must bring its own.
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the report: %s\n", program,
                     std::generic_category().message(errno).c_str());
        return 2;
    }
    return 0;
}

std::filesystem::path scratch_parent() {
    std::error_code error;
    const auto parent = std::filesystem::temp_directory_path(error);
    // An error also covers a TMPDIR that names no existing folder.
    return error ? std::filesystem::path("/tmp") : parent;
}

} // namespace cases
