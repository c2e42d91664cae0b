// The tally computed the plain way: every subset enumerated recursively into an ordered map. Slow,
// and simple enough to trust as the reference for the project's fast tally.
#pragma once

#include "tally/merge_tally.hpp"

#include <span>

namespace cases::testing {

Answer reference_tally(std::span<const std::uint32_t> elements);

} // namespace cases::testing
