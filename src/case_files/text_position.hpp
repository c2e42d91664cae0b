// Where in a case file or a case input a fault stands, and the one form in which every reader
// names it: "NAME: line L, column C: what".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cases {

struct TextPosition {
    std::size_t line;
    std::size_t column;
};

// Throws Failure, "NAME: line L, column C: what", for a fault at `position` of `name`.
[[noreturn]] void fail_at(std::string_view name, TextPosition position, const std::string& what);

} // namespace cases
