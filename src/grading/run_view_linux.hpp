// The run's view carried out, one system call per step, by the run's init in its own mount
// namespace (Linux only: mount namespaces, overlay and tmpfs).
#pragma once

#include "grading/run_view.hpp"

#include <optional>
#include <vector>

namespace cases {

struct ViewFailure {
    ViewStep::Kind kind;
    int error;
};

// Every step in order; the first that fails, if any, with its errno. The kept sources are closed
// at the end either way.
std::optional<ViewFailure> apply_view(const std::vector<ViewStep>& steps);

} // namespace cases
