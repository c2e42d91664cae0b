#include "output/standard_output.hpp"

#include "failure.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace cases {

void write_report_text(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        throw Failure("cannot write the report: " + std::generic_category().message(errno));
    }
}

void write_report_line(const std::string& line) {
    write_report_text(line + "\n");
}

} // namespace cases
