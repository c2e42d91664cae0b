// The model solution as a judge takes it: solve-case's own sources made into one self-contained
// source when the project is built (cmake/amalgamate.cmake), so that it cannot differ from them.
// It needs C++20, as they do: a judge builds it with a line like g++ -O2 -std=gnu++23 -static.
#pragma once

#include <string_view>

namespace cases {

std::string_view model_solution_source();

} // namespace cases
