// The control groups of a runner, its run groups: a process count for a root caller, whom the
// kernel exempts from the per-user limit, and the CPU time and memory of every process of a run
// whatever its end, children that the kernel reaps at once included. Made below the caller's own
// group (cgroup v2 first, then the v1 pids and cpuacct hierarchies; in v2, where that group holds
// processes, the grader first moves into a leaf of its own, or a root grader that shares it
// makes them beside it), one set per runner, and
// entered by each run's command before its exec, so that only the run is in them. The v1 memory
// hierarchy is never touched. The file operations are behind GroupTree, so that the v2 paths a
// machine lacks are tested on a fake tree.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

// The caller's own groups as folders; empty where there is none.
struct GroupPlaces {
    std::string unified; // in the cgroup v2 hierarchy
    std::string pids;    // in the v1 pids hierarchy
    std::string cpuacct; // in the v1 cpuacct hierarchy
};

// From the text of /proc/self/cgroup and /proc/self/mountinfo.
GroupPlaces group_places(std::string_view own_groups, std::string_view mount_info);

// The caller's, as the kernel states them now.
GroupPlaces own_group_places();

// What the run groups do on the file system. Paths are absolute; errors are errno values.
class GroupTree {
public:
    virtual ~GroupTree() = default;
    virtual std::optional<std::string> read(const std::string& path) = 0;
    virtual int write(const std::string& path, std::string_view text) = 0;
    virtual int make_folder(const std::string& path) = 0;
    virtual int remove_folder(const std::string& path) = 0;
    virtual std::vector<std::string> folders(const std::string& path) = 0;
    // A descriptor for the run's command, close-on-exec, or -1 with errno set.
    virtual int open(const std::string& path, int flags) = 0;
};

// The system's own tree.
GroupTree& system_group_tree();

// How the names of the groups made by the grader `pid` of this process's PID namespace begin:
// "grade-solution.NAMESPACE-PID-START-", START its start in clock ticks since boot. The hierarchy
// is the machine's, shared by graders in other PID namespaces, where the same PID is another
// process, and by the graders before, one of which may have had the PID.
std::string grader_group_prefix(long pid);

class RunGroups {
public:
    // The groups that can be had below `places`; `count_processes`: a process limit is wanted
    // (root's). Groups of graders that no longer run are removed first. Never throws: what
    // cannot be had is missing, and why says the missing_* text.
    static std::unique_ptr<RunGroups> make(GroupTree& tree, const GroupPlaces& places,
                                           bool count_processes);
    RunGroups(const RunGroups&) = delete;
    RunGroups& operator=(const RunGroups&) = delete;
    // Removes the groups, waiting while the kernel still counts the last reaped process.
    ~RunGroups();

    bool counts_cpu() const { return !cpu_file_.empty(); }
    bool counts_processes() const { return !process_limit_file_.empty(); }
    bool limits_memory() const { return !memory_limit_file_.empty(); }
    // Why a kind of group is missing, empty where it is had.
    const std::string& missing_cpu() const { return missing_cpu_; }
    const std::string& missing_processes() const { return missing_processes_; }

    // What the command enters before its exec: the v2 group as a folder (-1: none) and the v1
    // groups' task lists.
    int unified_folder() const { return unified_folder_; }
    const std::vector<int>& task_lists() const { return task_lists_; }

    // Before each run: its limits set, its CPU counted from here. Throws Failure.
    void start_run(std::uint64_t processes, std::uint64_t memory_bytes);
    // The CPU time of the run's processes so far, the ended ones included; none without a group.
    std::optional<std::chrono::microseconds> cpu_time();
    // The same once the run is over. Where nothing of it is left in the groups (an isolated
    // run's init reaped it all), the counter cannot move before the next run: that run starts
    // from it, without a read of its own.
    std::optional<std::chrono::microseconds> finish_run(bool nothing_left);
    // The run's memory now and at its peak, as its memory group counts it (a page once, its
    // files in memory too); none without one, or for the peak, where the kernel cannot start
    // it anew for each run.
    std::optional<std::uint64_t> memory_now();
    std::optional<std::uint64_t> memory_peak();
    // Whether the kernel killed a process of the run at its memory limit since start_run.
    bool memory_killed();
    // Kills whatever of a run is left in the groups: without a PID namespace of its own, a
    // process that left the command's process group outlives its init, and would be charged to
    // the next run. Returns once the groups hold none, or after some tries.
    void kill_left();

private:
    explicit RunGroups(GroupTree& tree) : tree_(tree) {}
    std::optional<std::uint64_t> cpu_counter();
    std::optional<std::chrono::microseconds> spent_since_start(
        std::optional<std::uint64_t> counter) const;
    std::uint64_t oom_kills();

    GroupTree& tree_;
    std::vector<std::string> made_;
    std::vector<std::string> process_lists_; // each group's cgroup.procs
    int unified_folder_ = -1;
    std::vector<int> task_lists_;
    std::string cpu_file_;
    bool cpu_in_microseconds_ = true; // v2's usage_usec; v1's cpuacct.usage counts nanoseconds
    std::string process_limit_file_;
    std::string memory_limit_file_;
    std::string memory_now_file_;
    std::string memory_peak_file_;
    int memory_peak_ = -1; // read through the descriptor its reset went through
    std::string memory_events_file_;
    std::string missing_cpu_;
    std::string missing_processes_;
    std::uint64_t cpu_at_start_ = 0;
    std::optional<std::uint64_t> cpu_at_next_start_;
    // The limits as last set, so that an unchanged one is not written again for every run.
    std::optional<std::uint64_t> processes_set_;
    std::optional<std::uint64_t> memory_set_;
    std::uint64_t oom_kills_at_start_ = 0;
};

} // namespace cases
