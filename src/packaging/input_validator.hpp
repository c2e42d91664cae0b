// The package's input validator: one self-contained C++17 source that a judge builds alone and
// runs on every input. It accepts exactly the inputs' layout in the package, within the bounds the
// case readers keep, which it takes from the same constants when it is written.
#pragma once

#include <string>

namespace cases {

// input_validators/validate.cpp: exits 42 for a valid input on standard input, 43 with a
// one-line reason on standard error for anything else.
std::string input_validator_source();

} // namespace cases
