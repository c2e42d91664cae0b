// What the run's view is planned from, looked up on this machine: its root's entries, the mount
// table, and what each path of the plan is.
#pragma once

#include "grading/run_view.hpp"
#include "system/descriptor_posix.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cases {

// The views of one runner's runs, each looked up anew, since a folder made anew at its path or a
// new mount is another view. The mount table, the dearest part to read, is read again only once
// the kernel says it has changed, and a request like the last gets the last plan. One thread's.
class ViewLookup {
public:
    ViewLookup();

    // The view of a run from `folder` (its current one), with `hidden` covered and the absolute
    // paths among `command` shown.
    ViewPlan look_up(const std::filesystem::path& folder,
                     const std::vector<std::filesystem::path>& hidden,
                     const std::vector<std::string>& command, std::uint64_t folder_bytes);

private:
    const std::vector<MountEntry>& mounts();

    Descriptor table_; // this process's mountinfo, kept open: its poll tells of a change
    std::vector<MountEntry> mounts_;
    bool mounts_read_ = false;
    std::optional<ViewRequest> last_request_;
    ViewPlan last_plan_;
};

} // namespace cases
