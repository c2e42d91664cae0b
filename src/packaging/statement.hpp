// The problem statement export-package writes: the task in the format's LaTeX, and the same text
// as HTML with the samples inline for a judge that does not read LaTeX. Both carry the bounds the
// inputs keep and the package's limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

struct StatementFigures {
    std::string title;
    std::chrono::microseconds time_limit;
    std::uint64_t memory_limit_mib;
};

struct SampleTexts {
    std::string input;  // in the package's text form
    std::string answer;
};

// problem.en.tex: \problemname, the task, \section*{Input}, \section*{Output}; the format's class
// typesets the samples from data/sample itself.
std::string statement_latex(const StatementFigures& figures);

// problem.html: the same text, and every sample's input and answer.
std::string statement_html(const StatementFigures& figures,
                           const std::vector<SampleTexts>& samples);

// A setter's own statement in the format's text form: without a byte order mark, LF line ends,
// a final line feed.
std::string statement_text(std::string_view text);

} // namespace cases
