// What the run's view is planned from, looked up on this machine: its root's entries, the mount
// table, and what each path of the plan is.
#pragma once

#include "grading/run_view.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace cases {

// The view of a run from `folder` (its current one), with `hidden` covered and the absolute
// paths among `command` shown.
ViewPlan look_up_view(const std::filesystem::path& folder,
                      const std::vector<std::filesystem::path>& hidden,
                      const std::vector<std::string>& command, std::uint64_t folder_bytes);

} // namespace cases
