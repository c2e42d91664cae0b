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

// The mounts of a view, as a model of the mount table: each with what it shows and whether it
// is read-only. A mount hides those at and below its place.
struct Mount {
    std::string point;
    std::string what;
    std::string source = {};
    bool read_only = false;
};

const Mount* mount_at(const std::vector<Mount>& mounts, const std::string& path) {
    const Mount* found = nullptr;
    for (const Mount& mount : mounts) {
        if (at_or_under(mount.point, path) &&
            (found == nullptr || mount.point.size() >= found->point.size())) {
            found = &mount;
        }
    }
    return found;
}

Shown shown_in(const std::vector<Mount>& mounts, const std::string& path) {
    const Mount* found = mount_at(mounts, path);
    if (found == nullptr) {
        return {"nothing", false};
    }
    std::string what = found->what;
    if (what == "machine") {
        what += " " + found->source + path.substr(found->point == "/" ? 0 : found->point.size());
    }
    return {what, !found->read_only};
}

// Carries out `steps` on `mounts`: a kept source is what the mounts so far show at its path (the
// machine's own file before the first mount).
void apply(const std::vector<ViewStep>& steps, std::vector<Mount>& mounts) {
    std::vector<Shown> kept;
    const auto mount = [&](Mount made) {
        std::erase_if(mounts, [&](const Mount& old) { return at_or_under(made.point, old.point); });
        mounts.push_back(std::move(made));
    };
    for (const ViewStep& step : steps) {
        switch (step.kind) {
        case Kind::keep:
            kept.push_back(mounts.empty() ? Shown{"machine " + step.path, true}
                                          : shown_in(mounts, step.path));
            break;
        case Kind::stage:
            mount({"/", "built"});
            break;
        case Kind::tmpfs:
            mount({step.path, "built"});
            break;
        case Kind::cover:
        case Kind::cover_file:
            mount({step.path, "cover"});
            break;
        case Kind::proc:
            mount({step.path, "proc", "", true});
            break;
        case Kind::bind:
        case Kind::lower:
        case Kind::overlay: {
            const std::string& source = kept.at(step.source).what;
            if (source.starts_with("machine ")) {
                mount({step.path, "machine", source.substr(8)});
            } else {
                mount({step.path, source});
            }
            break;
        }
        case Kind::read_only:
            for (Mount& made : mounts) {
                made.read_only = made.read_only || at_or_under(step.path, made.point);
            }
            break;
        default:
            break;
        }
    }
}

std::vector<Mount> mounts_of(const ViewPlan& plan) {
    std::vector<Mount> mounts;
    apply(plan.prepared, mounts);
    apply(plan.per_run, mounts);
    return mounts;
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
          {"/dev/shm/caller/cases/.1.out", {"built", true}},
          {"/dev/shm/proc/1/environ", {"built", true}},
          {"/proc/1/environ", {"proc", false}},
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
        {"a mount below the caller's folder, which its run's user namespace locks there",
         "/home/setter",
         {{"/srv/work/cases", PathKind::folder}},
         {{"/home/setter/solution", PathKind::file}},
         {{"8:1", "/", "/"}, {"0:50", "/", "/home/setter/usb"}},
         {{"/home/setter/notes", {"built", true}},
          {"/home/setter/usb/x", {"built", true}},
          {"/home/setter/solution", {"machine /home/setter/solution", false}},
          {"/dev/shm/caller/notes", {"built", true}}}},
        {"a second mount below the system",
         "/home/setter",
         {{"/srv/work/cases", PathKind::folder}, {"/srv/work/scratch/output", PathKind::file}},
         {},
         {{"8:1", "/", "/"}, {"8:1", "/srv/work", "/usr/share/mirror"}},
         {{"/usr/share/mirror/cases/.1.out", {"cover", false}},
          {"/usr/share/mirror/scratch/output", {"cover", false}},
          {"/usr/share/mirror/other", {"machine /usr/share/mirror/other", false}}}},
        {"a command that names /tmp, which is the run's own",
         "/home/setter",
         {{"/tmp/cases", PathKind::folder}},
         {{"/home/setter/solution", PathKind::file}, {"/tmp", PathKind::folder}},
         {},
         {{"/tmp/x", {"built", true}}, {"/tmp/cases/.1.out", {"built", true}}}},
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
        const ViewPlan plan = plan_view(request);
        const std::vector<Mount> mounts = mounts_of(plan);
        for (const auto& [path, shown] : row.seen) {
            EXPECT_EQ(shown_in(mounts, path), shown)
                << row.name << ": " << path << "\n" << describe_view(plan.prepared)
                << "then for each run:\n" << describe_view(plan.per_run);
        }
        // Every run gets a copy of the prepared view: nothing in it may be written to, or one
        // run could leave something for the next.
        std::vector<Mount> prepared;
        apply(plan.prepared, prepared);
        for (const Mount& mount : prepared) {
            EXPECT_TRUE(mount.read_only) << row.name << ": " << mount.point << " is writable in "
                                         << "the prepared view\n" << describe_view(plan.prepared);
        }
        // The runner reads a run's processes through its /proc, which goes first when the run's
        // namespaces are taken down: what lies below it must not be the machine's.
        EXPECT_EQ(shown_in(prepared, "/proc/1/environ").what, "built") << row.name;
    }
}

// A runner's spawner keeps a prepared view for the runs to come: where the cases folder, the
// caller's folder or a file the command names is another file than when the view was prepared
// (made anew at its path), the view must be another, or a cover would lie on a file that is gone.
TEST(RunView, AFileMadeAnewAtItsPathMakesAnotherPreparedView) {
    ViewRequest request;
    request.system = merged_system;
    request.link_targets = {"", "usr/bin", ""};
    request.caller_folder = "/home/setter";
    request.caller_identity = "8:1:10";
    request.hidden = {{"/home/setter/cases", PathKind::folder, "8:1:11"},
                      {"/usr/share/scratch", PathKind::folder, "8:1:12"}};
    request.named = {{"/opt/judge/solution", PathKind::file, "8:1:13"}};
    request.folder_bytes = 64 << 20;
    const ViewPlan before = plan_view(request);
    EXPECT_EQ(plan_view(request), before) << "the same files, the same view";
    const struct {
        const char* name;
        std::string* identity;
    } table[] = {
        {"the cases folder", &request.hidden[0].identity},
        {"the scratch space", &request.hidden[1].identity},
        {"the caller's folder", &request.caller_identity},
        {"the command", &request.named[0].identity},
    };
    for (const auto& row : table) {
        const std::string kept = *row.identity;
        *row.identity = "8:1:99";
        const ViewPlan after = plan_view(request);
        EXPECT_NE(after.prepared, before.prepared) << row.name;
        EXPECT_EQ(after.per_run, before.per_run) << row.name;
        *row.identity = kept;
    }
}

// The private folders are capped in inodes as in bytes: a million empty files must not cost the
// machine a gigabyte of its kernel's memory.
TEST(RunView, CapsThePrivateFoldersInodes) {
    ViewRequest request;
    request.caller_folder = "/home/setter";
    request.folder_bytes = 64 << 20;
    const ViewPlan plan = plan_view(request);
    for (const auto* steps : {&plan.prepared, &plan.per_run}) {
        for (const ViewStep& step : *steps) {
            if (step.kind == Kind::tmpfs || step.kind == Kind::stage || step.kind == Kind::cover) {
                EXPECT_GT(step.inodes, 0U) << step.path;
                EXPECT_LE(step.inodes, 16384U) << step.path;
            }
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
