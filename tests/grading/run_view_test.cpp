// The run's view as planned: what shows at each path of the run, read off the mount steps by a
// small model of the mount table, for the places where the cases folder, the command and the
// caller's folder may lie.
#include "grading/run_view.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using Kind = ViewStep::Kind;

// What a path of the run shows once the steps are done: "machine PATH" (the machine's file at
// PATH), "built" (the run's own, empty but for what the steps made), "cover", "proc"; and
// whether writes there are taken.
struct Shown {
    std::string what;
    bool writable;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << shown.what << (shown.writable ? ", writable" : ", read-only");
}

bool at_or_under(const std::string& folder, const std::string& path) {
    return folder == "/" || path == folder || path.starts_with(folder + "/");
}

Shown shown_at(const std::vector<ViewStep>& steps, const std::string& path) {
    struct Mount {
        std::string point;
        std::string what;
        std::string source = {};
        bool read_only = false;
    };
    std::vector<std::string> kept;
    std::vector<Mount> mounts;
    for (const ViewStep& step : steps) {
        switch (step.kind) {
        case Kind::keep:
            kept.push_back(step.path);
            break;
        case Kind::stage:
            mounts.push_back({"/", "built"});
            break;
        case Kind::tmpfs:
            mounts.push_back({step.path, "built"});
            break;
        case Kind::cover:
        case Kind::cover_file:
            mounts.push_back({step.path, "cover"});
            break;
        case Kind::proc:
            mounts.push_back({step.path, "proc", "", true});
            break;
        case Kind::bind:
        case Kind::overlay:
            mounts.push_back({step.path, "machine", kept.at(step.source)});
            break;
        case Kind::read_only:
            for (Mount& mount : mounts) {
                mount.read_only = mount.read_only || at_or_under(step.path, mount.point);
            }
            break;
        default:
            break;
        }
    }
    const Mount* found = nullptr;
    for (const Mount& mount : mounts) {
        if (at_or_under(mount.point, path) &&
            (found == nullptr || mount.point.size() >= found->point.size())) {
            found = &mount;
        }
    }
    if (found == nullptr) {
        return {"nothing", false};
    }
    std::string what = found->what;
    if (what == "machine") {
        what += " " + found->source + path.substr(found->point == "/" ? 0 : found->point.size());
    }
    return {what, !found->read_only};
}

const std::vector<NamedPath> merged_system = {
    {"/usr", PathKind::folder}, {"/bin", PathKind::link}, {"/etc", PathKind::folder}};

TEST(RunView, ShowsWhatTheRunNeedsAndCoversTheCases) {
    const struct {
        const char* name;
        std::string caller;
        std::vector<NamedPath> hidden;
        std::vector<NamedPath> named;
        std::vector<MountEntry> mounts;
        std::vector<std::pair<std::string, Shown>> seen;
    } table[] = {
        {"cases below the caller's folder, outside /tmp",
         "/home/setter",
         {{"/home/setter/cases", PathKind::folder}, {"/tmp/grade-x", PathKind::folder}},
         {{"/home/setter/solution", PathKind::file}, {"/run/setter/channel", PathKind::other}},
         {},
         {{"/home/setter/cases/.1.out", {"cover", false}},
          {"/run/setter/channel", {"machine /run/setter/channel", false}},
          {"/run/user/1000/bus", {"built", false}},
          {"/home/setter/solution", {"machine /home/setter/solution", true}},
          {"/home/setter/notes", {"machine /home/setter/notes", true}},
          {"/usr/bin/python3", {"machine /usr/bin/python3", false}},
          {"/etc/passwd", {"machine /etc/passwd", false}},
          {"/home/other/.ssh/id", {"built", false}},
          {"/tmp/grade-x/output", {"built", true}},
          {"/dev/shm/x", {"built", true}},
          {"/proc/sys/kernel/core_pattern", {"proc", false}}}},
        {"cases and caller under /tmp",
         "/tmp/t",
         {{"/tmp/t/cases", PathKind::folder}},
         {{"/usr/bin/dash", PathKind::file}},
         {},
         {{"/tmp/t/cases/.2.out", {"cover", false}},
          {"/tmp/t/sol.sh", {"machine /tmp/t/sol.sh", true}},
          {"/tmp/other", {"built", true}}}},
        {"a command inside the cases folder",
         "/home/setter",
         {{"/home/setter/cases", PathKind::folder}},
         {{"/home/setter/cases/solution", PathKind::file}},
         {},
         {{"/home/setter/cases/solution", {"machine /home/setter/cases/solution", false}},
          {"/home/setter/cases/.1.out", {"cover", false}}}},
        {"the caller's folder inside a cover",
         "/tmp/cases",
         {{"/tmp/cases", PathKind::folder}, {"/tmp/scratch", PathKind::folder}},
         {{"/tmp/cases/solution", PathKind::file}, {"/opt/tools/checker", PathKind::file}},
         {},
         {{"/tmp/cases/.1.out", {"built", true}},
          {"/tmp/cases/solution", {"machine /tmp/cases/solution", false}},
          {"/opt/tools/checker", {"machine /opt/tools/checker", false}},
          {"/tmp/scratch/output", {"built", true}}}},
        {"the caller's folder a second mount of the cases' file system",
         "/mnt/mirror",
         {{"/srv/work/cases", PathKind::folder}},
         {},
         {{"8:1", "/", "/"}, {"8:1", "/srv/work", "/mnt/mirror"}},
         {{"/mnt/mirror/cases/.1.out", {"cover", false}},
          {"/mnt/mirror/sol.sh", {"machine /mnt/mirror/sol.sh", true}}}},
        {"a second mount below the system",
         "/home/setter",
         {{"/srv/work/cases", PathKind::folder}, {"/srv/work/scratch/output", PathKind::file}},
         {},
         {{"8:1", "/", "/"}, {"8:1", "/srv/work", "/usr/share/mirror"}},
         {{"/usr/share/mirror/cases/.1.out", {"cover", false}},
          {"/usr/share/mirror/scratch/output", {"cover", false}},
          {"/usr/share/mirror/other", {"machine /usr/share/mirror/other", false}}}},
    };
    for (const auto& row : table) {
        ViewRequest request;
        request.system = merged_system;
        request.link_targets = {"", "usr/bin", ""};
        request.caller_folder = row.caller;
        request.hidden = row.hidden;
        request.named = row.named;
        request.mounts = row.mounts;
        request.folder_bytes = 64 << 20;
        const auto steps = plan_view(request);
        for (const auto& [path, shown] : row.seen) {
            EXPECT_EQ(shown_at(steps, path), shown)
                << row.name << ": " << path << "\n" << describe_view(steps);
        }
    }
}

// The private folders are capped in inodes as in bytes: a million empty files must not cost the
// machine a gigabyte of its kernel's memory.
TEST(RunView, CapsThePrivateFoldersInodes) {
    ViewRequest request;
    request.caller_folder = "/home/setter";
    request.folder_bytes = 64 << 20;
    for (const ViewStep& step : plan_view(request)) {
        if (step.kind == Kind::tmpfs || step.kind == Kind::stage || step.kind == Kind::cover) {
            EXPECT_GT(step.inodes, 0U) << step.path;
            EXPECT_LE(step.inodes, 16384U) << step.path;
        }
    }
    EXPECT_EQ(inode_cap(64 << 20), 16384U);
    EXPECT_EQ(inode_cap(1 << 20), 1024U) << "a small folder still takes its few files";
}

TEST(RunView, ReadsTheMountTableWithItsEscapes) {
    const auto mounts = parse_mount_table(
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "70 28 254:0 /srv/a\\040b /mnt/with\\040space rw - ext4 /dev/vda rw\n");
    ASSERT_EQ(mounts.size(), 2U);
    EXPECT_EQ(mounts[1].device, "254:0");
    EXPECT_EQ(mounts[1].root, "/srv/a b");
    EXPECT_EQ(mounts[1].point, "/mnt/with space");
}

} // namespace
} // namespace cases
