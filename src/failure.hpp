// The project's one error type: a message for the user, carried up to main, which prints it and
// sets the exit status.
#pragma once

#include <stdexcept>

namespace cases {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace cases
