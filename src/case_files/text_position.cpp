/*
 * Formats a fault's position into the message of a Failure and throws it.
 */
#include "case_files/text_position.hpp"

#include "failure.hpp"

namespace cases {

void fail_at(std::string_view name, TextPosition position, const std::string& what) {
    throw Failure(std::string(name) + ": line " + std::to_string(position.line) + ", column " +
                  std::to_string(position.column) + ": " + what);
}

} // namespace cases
