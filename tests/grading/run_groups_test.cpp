// The run groups on a fake control group tree in a temporary folder, which makes a group's files
// as the kernel does: the cgroup v2 paths (pids and memory controllers) that this machine may
// lack, the v1 fallbacks, and what is missing where. Where the caller's groups are found is read
// from the kernel's text.
#include "grading/run_groups_linux.hpp"

#include "support/temp_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cases {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(GroupPlaces, FindsTheCallersGroupsWhereTheirHierarchiesAreMounted) {
    const std::string hybrid_mounts =
        "35 25 0:30 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
        "42 35 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"
        "43 35 0:40 / /sys/fs/cgroup/pids rw,relatime - cgroup cgroup rw,pids\n"
        "44 35 0:41 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
        "45 35 0:42 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
    const struct {
        const char* name;
        std::string own;
        std::string mounts;
        GroupPlaces places;
    } table[] = {
        {"v1 controllers beside v2 without any, all at the root",
         "0::/\n8:pids:/\n4:memory:/supervisor/run\n2:cpuacct:/\n1:cpu:/\n", hybrid_mounts,
         {"/sys/fs/cgroup/unified", "/sys/fs/cgroup/pids", "/sys/fs/cgroup/cpuacct"}},
        {"v2 alone, a session's group",
         "0::/user.slice/user-1000.slice/session-2.scope\n",
         "30 23 0:26 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw,nsdelegate\n",
         {"/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope", "", ""}},
        {"cpuacct mounted with cpu, below the root",
         "3:cpu,cpuacct:/build/7\n",
         "50 35 0:44 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n",
         {"", "", "/sys/fs/cgroup/cpu,cpuacct/build/7"}},
        {"a container's mount of its own part of the hierarchy",
         "0::/docker/abc/inner\n",
         "60 50 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
         {"/sys/fs/cgroup/inner", "", ""}},
        {"a group the container's mount does not show",
         "0::/docker/abcdef\n",
         "60 50 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n", {"", "", ""}},
        {"a mount point with a space", "0::/\n",
         "60 50 0:26 / /mnt/cgroup\\040two rw - cgroup2 cgroup2 rw\n", {"/mnt/cgroup two", "", ""}},
        {"the v1 memory hierarchy alone gives nothing", "4:memory:/\n",
         "45 35 0:42 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n", {"", "", ""}},
        {"no control groups", "", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n", {"", "", ""}},
    };
    for (const auto& row : table) {
        const GroupPlaces places = group_places(row.own, row.mounts);
        EXPECT_EQ(places.unified, row.places.unified) << row.name;
        EXPECT_EQ(places.pids, row.places.pids) << row.name;
        EXPECT_EQ(places.cpuacct, row.places.cpuacct) << row.name;
    }
}

std::set<std::string> words(const std::string& text) {
    std::set<std::string> all;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of(" \n", at);
        if (end != at) {
            all.insert(text.substr(at, end - at));
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return all;
}

// Folders of a temporary folder as control groups: a new group gets the files the kernel gives
// it (v2: the controllers its parent enables for it; v1: its hierarchy's), enabling a v2
// controller adds it, and a group is removed with its files. As in the kernel's v2, a group that
// holds processes (but the root, which has no cgroup.type) refuses a domain controller for its
// children as busy and takes a threaded one, after which no process can enter its children; a
// process written to a group's cgroup.procs leaves the group it was in. Writes are logged; some
// folders refuse a new group, some files a write, as a kernel may.
class FakeGroupTree final : public GroupTree {
public:
    std::optional<std::string> read(const std::string& path) override {
        if (failed_reads.count(path) != 0) {
            return std::nullopt; // as a read of a process that ended after the open
        }
        return system_group_tree().read(path);
    }
    int write(const std::string& path, std::string_view text) override {
        writes.emplace_back(path, std::string(text));
        if (const auto refused = refused_writes.find(path); refused != refused_writes.end()) {
            return refused->second;
        }
        const std::string folder = path.substr(0, path.rfind('/'));
        if (path.ends_with("/cgroup.subtree_control") && holds_processes(folder) &&
            text != "+pids") {
            return EBUSY;
        }
        if (path.ends_with("/cgroup.procs")) {
            if (!can_enter(folder)) {
                return EOPNOTSUPP;
            }
            const std::string line = std::string(text) + "\n";
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                if (entry.path().filename() == "cgroup.procs") {
                    std::string listed = read_file(entry.path());
                    if (const auto at = listed.find(line); at != std::string::npos &&
                                                           (at == 0 || listed[at - 1] == '\n')) {
                        write_file(entry.path(), listed.erase(at, line.size()));
                    }
                }
            }
            write_file(path, read_file(path) + line);
            return 0;
        }
        if (path.ends_with("/cgroup.subtree_control")) {
            auto enabled = words(read_file(path));
            enabled.insert(std::string(text.substr(1)));
            std::string joined;
            for (const auto& word : enabled) {
                joined += (joined.empty() ? "" : " ") + word;
            }
            write_file(path, joined + "\n");
            return 0;
        }
        if (!std::filesystem::exists(path)) {
            return ENOENT;
        }
        write_file(path, std::string(text)); // a control file takes each value whole
        return 0;
    }
    int make_folder(const std::string& path) override {
        const std::string parent = path.substr(0, path.rfind('/'));
        if (refused_folders.count(parent) != 0) {
            return EACCES;
        }
        if (const int error = system_group_tree().make_folder(path); error != 0) {
            return error;
        }
        const auto has = [&](const char* name) {
            return std::filesystem::exists(parent + "/" + name);
        };
        std::map<std::string, std::string> files = {{"cgroup.procs", ""}};
        if (has("cgroup.subtree_control")) {
            const std::string enabled = read_file(parent + "/cgroup.subtree_control");
            files["cgroup.type"] = "domain\n";
            files["cgroup.controllers"] = enabled;
            files["cgroup.subtree_control"] = "\n";
            files["cpu.stat"] = "usage_usec 0\nuser_usec 0\nsystem_usec 0\n";
            if (words(enabled).count("pids") != 0) {
                files["pids.max"] = "max\n";
            }
            if (words(enabled).count("memory") != 0) {
                files["memory.max"] = "max\n";
                files["memory.current"] = "0\n";
                files["memory.peak"] = "0\n";
                files["memory.events"] = "low 0\nhigh 0\nmax 0\noom 0\noom_kill 0\n";
            }
        } else {
            files["tasks"] = "";
            for (const char* name : {"pids.max", "cpuacct.usage"}) {
                if (has(name)) {
                    files[name] = "0\n";
                }
            }
        }
        for (const auto& [name, text] : files) {
            write_file(path + "/" + name, text);
        }
        return 0;
    }
    int remove_folder(const std::string& path) override {
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (entry.is_directory()) {
                return EBUSY;
            }
        }
        std::filesystem::remove_all(path);
        return 0;
    }
    std::vector<std::string> folders(const std::string& path) override {
        return system_group_tree().folders(path);
    }
    int open(const std::string& path, int flags) override {
        return system_group_tree().open(path, flags);
    }

    // Whether a process may enter the v2 group `folder`: the kernel refuses it where the parent
    // holds processes and gives its children a controller.
    static bool can_enter(const std::string& folder) {
        const std::string parent = folder.substr(0, folder.rfind('/'));
        return !holds_processes(parent) ||
               read_file(parent + "/cgroup.subtree_control").find_first_not_of(" \n") ==
                   std::string::npos;
    }

    std::filesystem::path root; // the tree's own folder, where the processes are looked for
    std::vector<std::pair<std::string, std::string>> writes;
    std::map<std::string, int> refused_writes;
    std::set<std::string> refused_folders;
    std::set<std::string> failed_reads;

private:
    static bool holds_processes(const std::string& folder) {
        return std::filesystem::exists(folder + "/cgroup.type") &&
               !read_file(folder + "/cgroup.procs").empty();
    }
};

// A v2 group as the kernel shows it, with the controllers its parent gives it.
void make_v2_group(const std::filesystem::path& folder, const std::string& controllers) {
    std::filesystem::create_directories(folder);
    write_file(folder / "cgroup.controllers", controllers + "\n");
    write_file(folder / "cgroup.subtree_control", "\n");
    write_file(folder / "cgroup.procs", "");
}

// The same below the hierarchy's root, holding `processes` (one a line).
void make_v2_child(const std::filesystem::path& folder, const std::string& controllers,
                   const std::string& processes) {
    make_v2_group(folder, controllers);
    write_file(folder / "cgroup.type", "domain\n");
    write_file(folder / "cgroup.procs", processes);
}

void make_v1_group(const std::filesystem::path& folder, const char* counter) {
    std::filesystem::create_directories(folder);
    write_file(folder / "tasks", "");
    write_file(folder / counter, "0\n");
}

class RunGroupsTest : public ::testing::Test {
protected:
    RunGroupsTest() { tree.root = tree_root_.path(); }
    std::string path(const std::string& name) const { return (tree_root_.path() / name).string(); }
    std::string own_group(const std::string& folder) const {
        return folder + "/" + grader_group_prefix(::getpid());
    }
    // The one group made below `folder` by this test's runner (not the grader's own leaf).
    std::string made_below(const std::string& folder) const {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().string().starts_with(own_group(folder)) &&
                !entry.path().string().ends_with("-grader")) {
                return entry.path().string();
            }
        }
        return "";
    }

    FakeGroupTree tree;

private:
    TempFolder tree_root_;
};

// A root caller on a stock cgroup v2 system: the pids and memory controllers are enabled for the
// caller's children, and one group holds the run's process count, CPU time and memory.
TEST_F(RunGroupsTest, OneV2GroupCountsProcessesCpuAndMemory) {
    const std::string own = path("unified/user.slice/session-2.scope");
    make_v2_group(own, "cpu memory pids");
    {
        const auto groups = RunGroups::make(tree, {own, "", ""}, true);
        EXPECT_TRUE(groups->counts_cpu());
        EXPECT_TRUE(groups->counts_processes());
        EXPECT_TRUE(groups->limits_memory());
        EXPECT_EQ(groups->missing_cpu(), "");
        EXPECT_EQ(groups->missing_processes(), "");
        EXPECT_EQ(words(read_file(own + "/cgroup.subtree_control")),
                  (std::set<std::string>{"memory", "pids"}));
        const std::string group = made_below(own);
        ASSERT_NE(group, "");
        EXPECT_GE(groups->unified_folder(), 0);
        EXPECT_TRUE(groups->task_lists().empty()) << "a v2 group is entered at the fork";

        write_file(group + "/cpu.stat", "usage_usec 700\nuser_usec 600\nsystem_usec 100\n");
        groups->start_run(8, 64 << 20);
        EXPECT_EQ(read_file(group + "/pids.max"), "8");
        EXPECT_EQ(read_file(group + "/memory.max"), "71303168")
            << "a sixteenth above the limit, so that the watch sees the run go past it";
        write_file(group + "/cpu.stat", "usage_usec 5700\nuser_usec 5000\nsystem_usec 700\n");
        EXPECT_EQ(groups->cpu_time(), 5000us) << "counted from the run's start";
        write_file(group + "/memory.current", "1234\n");
        EXPECT_EQ(groups->memory_now(), 1234U);
        write_file(group + "/memory.peak", "4321\n");
        EXPECT_EQ(groups->memory_peak(), 4321U);
        EXPECT_FALSE(groups->memory_killed());
        write_file(group + "/memory.events", "low 0\nhigh 0\nmax 3\noom 1\noom_kill 1\n");
        EXPECT_TRUE(groups->memory_killed());
        groups->start_run(8, 64 << 20);
        EXPECT_FALSE(groups->memory_killed()) << "the next run starts with no kill of its own";
        EXPECT_EQ(groups->cpu_time(), 0us);

        // A run that leaves nothing in the group hands its last count to the next run, and an
        // unchanged limit is not written again.
        write_file(group + "/cpu.stat", "usage_usec 9700\n");
        EXPECT_EQ(groups->finish_run(true), 4000us);
        const auto written = tree.writes.size();
        groups->start_run(8, 64 << 20);
        EXPECT_EQ(tree.writes.size(), written);
        write_file(group + "/cpu.stat", "usage_usec 9900\n");
        EXPECT_EQ(groups->finish_run(false), 200us);
        write_file(group + "/cpu.stat", "usage_usec 10900\n");
        groups->start_run(9, 64 << 20);
        EXPECT_EQ(read_file(group + "/pids.max"), "9");
        EXPECT_EQ(groups->cpu_time(), 0us) << "counted anew where something of a run was left";
    }
    EXPECT_EQ(made_below(own), "") << "removed with the runner";
}

// Where v2 has no pids controller, the v1 pids hierarchy counts; where v2 groups cannot be made
// (not delegated to the caller), the v1 cpuacct hierarchy counts CPU time, in nanoseconds.
TEST_F(RunGroupsTest, FallsBackToV1GroupsAndSaysWhatIsMissing) {
    const std::string unified = path("unified");
    make_v2_group(unified, "");
    const std::string pids = path("pids");
    make_v1_group(pids, "pids.max");
    const std::string cpuacct = path("cpuacct");
    make_v1_group(cpuacct, "cpuacct.usage");
    {
        const auto groups = RunGroups::make(tree, {unified, pids, ""}, true);
        EXPECT_TRUE(groups->counts_cpu()) << "v2's cpu.stat needs no controller";
        EXPECT_TRUE(groups->counts_processes());
        EXPECT_FALSE(groups->limits_memory());
        EXPECT_EQ(groups->task_lists().size(), 1U);
        groups->start_run(12, 64 << 20);
        EXPECT_EQ(read_file(made_below(pids) + "/pids.max"), "12");
    }
    tree.refused_folders.insert(unified);
    {
        const auto groups = RunGroups::make(tree, {unified, "", cpuacct}, false);
        EXPECT_TRUE(groups->counts_cpu());
        EXPECT_FALSE(groups->counts_processes());
        EXPECT_EQ(groups->missing_processes(), "") << "not wanted";
        const std::string group = made_below(cpuacct);
        write_file(group + "/cpuacct.usage", "2000000\n");
        groups->start_run(12, 64 << 20);
        write_file(group + "/cpuacct.usage", "7000000\n");
        EXPECT_EQ(groups->cpu_time(), 5000us);
    }
    {
        const auto groups = RunGroups::make(tree, {unified, "", ""}, true);
        EXPECT_FALSE(groups->counts_cpu());
        EXPECT_FALSE(groups->counts_processes());
        EXPECT_EQ(groups->missing_cpu(), "cannot make a group in " + unified +
                                             ": Permission denied, and no cpuacct hierarchy");
        EXPECT_EQ(groups->missing_processes(),
                  "no pids hierarchy, nor a pids controller in cgroup v2");
        EXPECT_EQ(groups->cpu_time(), std::nullopt);
        groups->start_run(12, 64 << 20); // nothing to set
    }
    for (const auto& [file, text] : tree.writes) {
        EXPECT_FALSE(file.ends_with("cgroup.subtree_control")) << "no controller to enable";
    }
}

// A caller's group that holds processes cannot give its children the memory controller (the
// kernel refuses it as busy): the groups count the rest, and set no memory limit.
TEST_F(RunGroupsTest, AMemoryControllerThatCannotBeEnabledIsLeftOut) {
    const std::string own = path("unified/session.scope");
    make_v2_group(own, "memory pids");
    tree.refused_writes[own + "/cgroup.subtree_control"] = EBUSY;
    const auto groups = RunGroups::make(tree, {own, "", ""}, false);
    EXPECT_TRUE(groups->counts_cpu());
    EXPECT_FALSE(groups->limits_memory());
    EXPECT_EQ(groups->memory_now(), std::nullopt);
    for (const auto& [file, text] : tree.writes) {
        EXPECT_NE(text, "+pids") << "no process count wanted";
    }
}

// Where the caller's v2 group holds processes, as a stock system's session or scope does: a
// grader alone there moves into a leaf of its own and gives the controllers to its groups beside
// it; a root grader that shares its group (with its login shell) makes its groups in the parent
// slice; a user's that shares it has a group to count CPU time in, without controllers. Every
// group is one that the run can enter, and no controller is enabled where it would bar that.
TEST_F(RunGroupsTest, AV2GroupThatHoldsProcessesGivesItsControllersOnlyWhereTheRunCanEnter) {
    const std::string self = std::to_string(::getpid()) + "\n";
    const struct {
        const char* name;
        std::string processes; // the caller's group's
        bool root;
        bool beside;  // the groups made in the caller's slice
        bool moved;   // the grader in a leaf of its own
        bool memory;
        bool hierarchy_root = false; // the caller's group is the root, which may do both
    } table[] = {
        {"a delegated scope, the grader alone, a user", self, false, false, true, true},
        {"the same, root", self, true, false, true, true},
        {"a login session, with the shell, root", "1\n" + self, true, true, false, true},
        {"the same, a user", "1\n" + self, false, false, false, false},
        {"a group of others, the grader outside it, root", "1\n", true, true, false, true},
        {"an empty group, root", "", true, false, false, true},
        {"the hierarchy's root, with every process, root", "1\n" + self, true, false, false, true,
         true},
    };
    int index = 0;
    for (const auto& row : table) {
        const std::string slice = path("v2-" + std::to_string(index++) + "/user.slice");
        make_v2_child(slice, "cpu memory pids", "");
        write_file(slice + "/cgroup.subtree_control", "memory pids\n");
        const std::string own = row.hierarchy_root ? slice + "/root" : slice + "/session-1.scope";
        if (row.hierarchy_root) {
            make_v2_group(own, "memory pids");
            write_file(own + "/cgroup.procs", row.processes);
        } else {
            make_v2_child(own, "memory pids", row.processes);
        }
        const auto groups = RunGroups::make(tree, {own, "", ""}, row.root);
        const std::string group = made_below(row.beside ? slice : own);
        ASSERT_NE(group, "") << row.name;
        EXPECT_TRUE(FakeGroupTree::can_enter(group)) << row.name;
        EXPECT_TRUE(groups->counts_cpu()) << row.name;
        EXPECT_EQ(groups->counts_processes(), row.root) << row.name;
        EXPECT_EQ(groups->limits_memory(), row.memory) << row.name;
        const std::string leaf = own + "/" + grader_group_prefix(::getpid()) + "grader";
        EXPECT_EQ(std::filesystem::exists(leaf), row.moved) << row.name;
        if (row.moved) {
            EXPECT_EQ(tree.read(leaf + "/cgroup.procs"), self) << row.name;
            EXPECT_EQ(read_file(own + "/cgroup.procs"), "") << row.name;
        } else {
            EXPECT_EQ(read_file(own + "/cgroup.procs"), row.processes) << row.name;
        }
        if (row.beside) {
            EXPECT_EQ(read_file(own + "/cgroup.subtree_control"), "\n") << row.name;
        }
        if (groups->counts_processes()) {
            groups->start_run(8, 64 << 20);
            EXPECT_EQ(read_file(group + "/pids.max"), "8") << row.name;
        }
    }
}

// Groups of graders that no longer run are removed, and so are those of a grader that had a PID
// that runs again (another start); a live grader's (also one named without its start), those of
// a grader in another PID namespace (where its PID is another process's) and other groups stay.
TEST_F(RunGroupsTest, RemovesTheGroupsOfEndedGraders) {
    const std::string own = path("unified");
    make_v2_group(own, "");
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    const std::string live_prefix = grader_group_prefix(::getppid());
    const std::string without_start =
        live_prefix.substr(0, live_prefix.rfind('-', live_prefix.size() - 2) + 1);
    const std::string stale = own + "/" + grader_group_prefix(ended) + "3";
    const std::string started_again = own + "/" + without_start + "1-3";
    const std::string live = own + "/" + live_prefix + "0";
    const std::string live_unstarted = own + "/" + without_start + "0";
    const std::string elsewhere = own + "/grade-solution.1-" + std::to_string(ended) + "-3";
    const std::string other = own + "/system.slice";
    // A live process whose start cannot be read (its stat's read failed) is judged by its PID.
    const std::string own_prefix = grader_group_prefix(::getpid());
    const std::string live_unread =
        own + "/" + own_prefix.substr(0, own_prefix.rfind('-', own_prefix.size() - 2) + 1) + "1-4";
    tree.failed_reads.insert("/proc/" + std::to_string(::getpid()) + "/stat");
    for (const std::string& folder :
         {stale, started_again, live, live_unstarted, elsewhere, other, live_unread}) {
        ASSERT_EQ(tree.make_folder(folder), 0) << folder;
    }
    const auto groups = RunGroups::make(tree, {own, "", ""}, false);
    EXPECT_TRUE(std::filesystem::exists(live_unread));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(started_again));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(live_unstarted));
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
    EXPECT_TRUE(std::filesystem::exists(other));
}

} // namespace
} // namespace cases
