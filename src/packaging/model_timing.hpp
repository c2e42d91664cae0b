// The time limit a judge derives from the model solution, as the format has it: its slowest case
// times five, rounded up to whole seconds, at least one second. The model's time on a case is
// that of its own work on the case (reading the input, the tally, the answer's text) measured
// here, without the start of a process around it.
#pragma once

#include <chrono>
#include <string_view>

namespace cases {

inline constexpr int derived_time_multiplier = 5;

// The CPU time of the model's work on one input in the package's text form. Throws Failure for
// an input the model refuses.
std::chrono::microseconds model_cpu_time(std::string_view input);

std::chrono::seconds derived_time_limit(std::chrono::microseconds slowest);

} // namespace cases
