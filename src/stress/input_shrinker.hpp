// Cuts a failing input down while it keeps failing: drops elements, lowers values, makes values
// equal. The judge of "still failing" is a function, so that the steps are tested without
// processes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace cases {

// True when the solution still fails on the input in the same way.
using FailureCheck = std::function<bool(std::span<const std::uint32_t>)>;

struct ShrunkInput {
    std::vector<std::uint32_t> elements;
    std::size_t runs = 0; // calls of the check
};

// From `failing`, on which the check holds, to an input on which it still holds and on which no
// single step does: dropping one element (while more than one is left), or lowering one element
// to 1, to the value of a smaller other element, or by one. Larger steps are tried first, as
// shortcuts: dropping runs of elements, all elements at 1, halving the distance to a value that
// passes.
ShrunkInput shrink_input(std::vector<std::uint32_t> failing, const FailureCheck& still_fails);

} // namespace cases
