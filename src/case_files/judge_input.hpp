// The lenient reading of a case input as a judge feeds it to a solution: the element count and
// the elements, separated by any run of whitespace, read as a stream so that the size of the
// input never decides the memory used.
#pragma once

#include <cstdint>
#include <istream>
#include <string_view>
#include <vector>

namespace cases {

// The whitespace that separates numbers and tokens: space, tab, line feed, vertical tab, form
// feed and carriage return, as the C locale's isspace. Inline: the token comparer asks it of every
// byte of an output.
inline bool is_judge_whitespace(char character) {
    return character == ' ' || (character >= '\t' && character <= '\r');
}

// The n elements of an input "n e1 ... en" with n from 1 to 20 and every element from 1 to
// 99999999; numbers are decimal digits only. Throws Failure, "NAME: line L, column C: what", for
// the first fault: a token that is not a number, a number out of range, too few or too many;
// "NAME: cannot read: REASON" when the stream itself fails.
std::vector<std::uint32_t> read_judge_input(std::string_view name, std::istream& input);

} // namespace cases
