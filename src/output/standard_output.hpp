// The report on standard output, as the programs write it: every write checked, so that a full
// disk or a closed pipe is a failure that names its reason rather than a report cut short.
#pragma once

#include <string>

namespace cases {

// Writes `line` and a line end, and flushes it, so that a reader sees each line as it comes.
// Throws Failure, "cannot write the report: reason".
void write_report_line(const std::string& line);

// Writes `text` as it is (a usage, a version) and flushes it; throws as write_report_line.
void write_report_text(const std::string& text);

} // namespace cases
