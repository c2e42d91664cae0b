// What the programs that run solutions write to standard output, and where their scratch space
// goes: shared by grade-solution and stress-solution, so both report and fail alike.
#pragma once

#include <filesystem>
#include <string>

namespace cases {

// One report line and its line end, flushed. Throws Failure, "cannot write the report: reason".
void write_report_line(const std::string& line);

// The usage or the version; the exit status, 2 with a message naming `program` if it cannot be
// written.
int write_program_text(const char* program, const char* text);

// The system's folder for temporary files, or /tmp where it names none.
std::filesystem::path scratch_parent();

} // namespace cases
