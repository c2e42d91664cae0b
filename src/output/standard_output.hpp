// The report on standard output, as the programs write it: every write checked, so that a full
// disk or a closed pipe is a failure that names its reason rather than a report cut short.
//
// A report whose reader has gone (`program | head -1`) ends a program as it ends any filter of a
// pipeline: quietly, by SIGPIPE. The programs that run solutions ignore SIGPIPE while they work,
// so that they can stop their run and remove their scratch space first; they then end by
// end_by_sigpipe, unless the caller had SIGPIPE ignored, when the failed write is reported.
#pragma once

#include <string>
#include <string_view>

namespace cases {

// Writes `text` as it is and flushes it, so that a reader sees each part as it comes. Throws
// Failure, "cannot write WHAT: reason" ("the report", "the answer", "the usage").
void write_standard_output(std::string_view text, std::string_view what);

// Writes `line` and a line end as a line of the report; throws as write_standard_output.
void write_report_line(const std::string& line);

// Writes `text` as it is as a part of the report.
void write_report_text(const std::string& text);

// Whether a write of the report has found its reader gone.
bool report_reader_gone();

#ifndef _WIN32
// Whether SIGPIPE is at its default now; asked at the start, before it is ignored.
bool sigpipe_at_default();

// Ends the process by SIGPIPE, at its default action.
[[noreturn]] void end_by_sigpipe();
#endif

} // namespace cases
