#include "grading/run_groups_linux.hpp"

#include "failure.hpp"
#include "system/system_reason.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace cases {

namespace {

// Then this process's PID namespace: a grader that named its groups "grade-solution-PID-N"
// takes them for another's and leaves them alone.
constexpr std::string_view group_prefix = "grade-solution.";

const std::string& pid_namespace() {
    static const std::string space = [] {
        struct stat status {};
        return ::stat("/proc/self/ns/pid", &status) == 0 ? std::to_string(status.st_ino)
                                                         : std::string("0");
    }();
    return space;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

bool has_word(std::string_view words, std::string_view word, char separator) {
    for (const std::string_view part : split(words, separator)) {
        if (part == word) {
            return true;
        }
    }
    return false;
}

// mountinfo writes a space, a tab, a line end and a backslash of a path as \ooo.
std::string unescape_octal(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 3 < text.size()) {
            int value = 0;
            const auto parsed = std::from_chars(text.data() + at + 1, text.data() + at + 4, value, 8);
            if (parsed.ptr == text.data() + at + 4) {
                out += static_cast<char>(value);
                at += 3;
                continue;
            }
        }
        out += text[at];
    }
    return out;
}

// The folder of the group `own` (a path from the hierarchy's root) in a mount of the hierarchy
// whose own root is `root`; empty where that mount does not show it.
std::string group_folder(const std::string& mount_point, const std::string& root,
                         std::string_view own) {
    if (root != "/") {
        if (own.substr(0, root.size()) != root ||
            (own.size() > root.size() && own[root.size()] != '/')) {
            return "";
        }
        own.remove_prefix(root.size());
    }
    std::string folder = mount_point;
    if (own != "/") {
        folder += own;
    }
    return folder;
}

std::optional<std::uint64_t> number_after(std::string_view text, std::string_view key) {
    for (const std::string_view line : split(text, '\n')) {
        if (key.empty() || (line.substr(0, key.size()) == key && line.size() > key.size() &&
                            line[key.size()] == ' ')) {
            const std::string_view value = key.empty() ? line : line.substr(key.size() + 1);
            std::uint64_t number = 0;
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number);
            if (parsed.ec == std::errc() && parsed.ptr != value.data()) {
                return number;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

class SystemGroupTree final : public GroupTree {
public:
    std::optional<std::string> read(const std::string& path) override {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            return std::nullopt;
        }
        std::string text;
        char chunk[4096];
        ::ssize_t got = 0;
        while ((got = ::read(file, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
            text.append(chunk, static_cast<std::size_t>(got > 0 ? got : 0));
        }
        ::close(file);
        if (got < 0) {
            return std::nullopt;
        }
        return text;
    }
    int write(const std::string& path, std::string_view text) override {
        const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0) {
            return errno;
        }
        const ::ssize_t written = ::write(file, text.data(), text.size());
        const int error = written == static_cast<::ssize_t>(text.size()) ? 0 : errno;
        ::close(file);
        return error;
    }
    int make_folder(const std::string& path) override {
        return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno;
    }
    int remove_folder(const std::string& path) override {
        return ::rmdir(path.c_str()) == 0 ? 0 : errno;
    }
    std::vector<std::string> folders(const std::string& path) override {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            if (entry.is_directory(error)) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
    int open(const std::string& path, int flags) override {
        return ::open(path.c_str(), flags | O_CLOEXEC);
    }
};

// When the process `pid` started, in clock ticks since boot (the 22nd field of its stat); empty
// where it does not run or its stat cannot be read. Read by the tree's plain reads: a process
// that ends between the open and the read fails the read (ESRCH), which a file stream throws.
std::string start_of(GroupTree& tree, long pid) {
    const std::string text = tree.read("/proc/" + std::to_string(pid) + "/stat").value_or("");
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return "";
    }
    const std::vector<std::string_view> fields =
        split(std::string_view(text).substr(name_end + 1), ' ');
    return fields.size() > 20 ? std::string(fields[20]) : std::string();
}

// A grader killed outright leaves its groups behind, empty: those of a process of this PID
// namespace that no longer exists, or that started at another time than the name says (its PID
// came again, as in a small container, whose namespace may also come again with the same
// number; the new grader's own groups would be refused as existing). A grader in another
// namespace may well run, whatever its PID is here: its groups are left alone.
void remove_groups_of_ended_graders(GroupTree& tree, const std::string& folder) {
    const std::string ours = std::string(group_prefix) + pid_namespace() + "-";
    for (const std::string& name : tree.folders(folder)) {
        if (!name.starts_with(ours)) {
            continue;
        }
        const std::vector<std::string_view> parts =
            split(std::string_view(name).substr(ours.size()), '-');
        const long owner = std::strtol(std::string(parts.front()).c_str(), nullptr, 10);
        const bool ended = ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
        // A name of a grader before start times, "NAMESPACE-PID-N", is judged by its PID alone,
        // and so is a live process whose start cannot be read.
        const std::string start = ended ? std::string() : start_of(tree, owner);
        const bool started_again = parts.size() > 2 && !start.empty() && parts[1] != start;
        if (owner > 0 && (ended || started_again)) {
            tree.remove_folder(folder + "/" + name);
        }
    }
}

// A controller of `folder`'s children, enabled where the parent allows it; true when it is.
bool enable_for_children(GroupTree& tree, const std::string& folder, std::string_view name) {
    const auto enabled = tree.read(folder + "/cgroup.subtree_control");
    if (enabled && has_word(std::string_view(*enabled).substr(0, enabled->find('\n')), name, ' ')) {
        return true;
    }
    const auto available = tree.read(folder + "/cgroup.controllers");
    return available &&
           has_word(std::string_view(*available).substr(0, available->find('\n')), name, ' ') &&
           tree.write(folder + "/cgroup.subtree_control", "+" + std::string(name)) == 0;
}

// Whether `folder`'s group holds this process, and whether it holds others.
struct Members {
    bool self = false;
    bool others = false;
};
Members members(GroupTree& tree, const std::string& folder) {
    Members found;
    const std::string listed = tree.read(folder + "/cgroup.procs").value_or("");
    const long self = ::getpid();
    for (const std::string_view line : split(listed, '\n')) {
        const long process = std::strtol(std::string(line).c_str(), nullptr, 10);
        if (process == self) {
            found.self = true;
        } else if (process > 0) {
            found.others = true;
        }
    }
    return found;
}

// The v2 group below which a runner's groups are made, and whether it may give them controllers.
// cgroup v2 lets no group but the hierarchy's root (which has no cgroup.type) both hold processes
// and give its children a controller: a domain one (memory) is refused as busy, and a threaded
// one (pids) is taken but leaves its children unable to take a process (the run's fork fails
// with EOPNOTSUPP). A grader alone in its group (a delegated scope's) moves itself into a leaf of
// its own first; a root grader that shares its group (a login session's, with the shell) makes
// its groups beside it, in the parent (a slice, which holds none). Elsewhere the caller's group,
// without controllers: its groups count CPU time alone.
struct UnifiedPlace {
    std::string folder;
    bool controllers = true;
};
UnifiedPlace unified_place(GroupTree& tree, const std::string& own, bool count_processes) {
    // The root first: its list of processes is the whole machine's.
    if (!tree.read(own + "/cgroup.type")) {
        return {own};
    }
    const Members held = members(tree, own);
    if (!held.self && !held.others) {
        return {own};
    }
    if (!held.others) {
        const std::string leaf = own + "/" + grader_group_prefix(::getpid()) + "grader";
        const int made = tree.make_folder(leaf);
        if ((made == 0 || made == EEXIST) &&
            tree.write(leaf + "/cgroup.procs", std::to_string(::getpid())) == 0) {
            return {own};
        }
        if (made == 0) {
            tree.remove_folder(leaf);
        }
    } else if (count_processes && own.rfind('/') != std::string::npos) {
        const std::string parent = own.substr(0, own.rfind('/'));
        const Members beside = members(tree, parent);
        if (tree.read(parent + "/cgroup.type") && !beside.self && !beside.others) {
            return {parent};
        }
    }
    return {own, false};
}

} // namespace

GroupPlaces group_places(std::string_view own_groups, std::string_view mount_info) {
    // Each line of /proc/self/cgroup: "ID:CONTROLLERS:PATH"; v2's has no controllers.
    std::string unified_own;
    std::string pids_own;
    std::string cpuacct_own;
    for (const std::string_view line : split(own_groups, '\n')) {
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) {
            continue;
        }
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string path(line.substr(second + 1));
        if (line.substr(0, first) == "0" && controllers.empty()) {
            unified_own = path;
        } else if (has_word(controllers, "pids", ',')) {
            pids_own = path;
        } else if (has_word(controllers, "cpuacct", ',')) {
            cpuacct_own = path;
        }
    }
    // Each line of mountinfo: "ID PARENT DEVICE ROOT POINT OPTIONS [TAGS] - TYPE SOURCE OPTIONS".
    GroupPlaces places;
    for (const std::string_view line : split(mount_info, '\n')) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) {
            continue;
        }
        const auto fields = split(line.substr(0, dash), ' ');
        const auto after = split(line.substr(dash + 3), ' ');
        if (fields.size() < 5 || after.size() < 3) {
            continue;
        }
        const std::string root = unescape_octal(fields[3]);
        const std::string point = unescape_octal(fields[4]);
        if (after[0] == "cgroup2" && !unified_own.empty() && places.unified.empty()) {
            places.unified = group_folder(point, root, unified_own);
        } else if (after[0] == "cgroup") {
            if (has_word(after[2], "pids", ',') && !pids_own.empty() && places.pids.empty()) {
                places.pids = group_folder(point, root, pids_own);
            }
            if (has_word(after[2], "cpuacct", ',') && !cpuacct_own.empty() &&
                places.cpuacct.empty()) {
                places.cpuacct = group_folder(point, root, cpuacct_own);
            }
        }
    }
    return places;
}

GroupPlaces own_group_places() {
    const auto whole = [](const char* path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    return group_places(whole("/proc/self/cgroup"), whole("/proc/self/mountinfo"));
}

GroupTree& system_group_tree() {
    static SystemGroupTree tree;
    return tree;
}

std::string grader_group_prefix(long pid) {
    return std::string(group_prefix) + pid_namespace() + "-" + std::to_string(pid) + "-" +
           start_of(system_group_tree(), pid) + "-";
}

std::unique_ptr<RunGroups> RunGroups::make(GroupTree& tree, const GroupPlaces& places,
                                           bool count_processes) {
    static std::atomic<unsigned> made{0};
    const std::string name = grader_group_prefix(::getpid()) + std::to_string(made++);
    auto groups = std::unique_ptr<RunGroups>(new RunGroups(tree));
    // Each of the caller's groups that holds a group of this runner, and why none was had.
    const auto make_below = [&](const std::string& parent, const char* what,
                                std::string& why) -> std::optional<std::string> {
        if (parent.empty()) {
            why = std::string("no ") + what + " hierarchy";
            return std::nullopt;
        }
        remove_groups_of_ended_graders(tree, parent);
        const std::string folder = parent + "/" + name;
        if (const int error = tree.make_folder(folder); error != 0) {
            why = std::string("cannot make a group in ") + parent + ": " + system_reason(error);
            return std::nullopt;
        }
        groups->made_.push_back(folder);
        groups->process_lists_.push_back(folder + "/cgroup.procs");
        return folder;
    };

    std::string unified_why;
    const UnifiedPlace place =
        places.unified.empty() ? UnifiedPlace{"", false}
                               : unified_place(tree, places.unified, count_processes);
    // Enabled before the group is made: the kernel gives a group its controller's files at birth.
    const bool unified_pids =
        count_processes && place.controllers && enable_for_children(tree, place.folder, "pids");
    const bool unified_memory =
        place.controllers && enable_for_children(tree, place.folder, "memory");
    if (const auto unified = make_below(place.folder, "cgroup v2", unified_why)) {
        groups->unified_folder_ = tree.open(*unified, O_RDONLY | O_DIRECTORY);
        if (groups->unified_folder_ >= 0) {
            // cpu.stat is the kernel's own in every v2 group, with or without the cpu controller.
            groups->cpu_file_ = *unified + "/cpu.stat";
            if (unified_pids) {
                groups->process_limit_file_ = *unified + "/pids.max";
            }
            if (unified_memory) {
                groups->memory_limit_file_ = *unified + "/memory.max";
                groups->memory_now_file_ = *unified + "/memory.current";
                groups->memory_peak_file_ = *unified + "/memory.peak";
                groups->memory_events_file_ = *unified + "/memory.events";
            }
        } else {
            unified_why = "cannot open the group " + *unified + ": " + system_reason(errno);
        }
    }
    const auto enter_v1 = [&](const std::string& folder, std::string& why) {
        const int tasks = tree.open(folder + "/tasks", O_WRONLY);
        if (tasks < 0) {
            why = "cannot open the group " + folder + ": " + system_reason(errno);
            return false;
        }
        groups->task_lists_.push_back(tasks);
        return true;
    };
    if (count_processes && groups->process_limit_file_.empty()) {
        std::string why;
        if (const auto pids = make_below(places.pids, "pids", why); pids && enter_v1(*pids, why)) {
            groups->process_limit_file_ = *pids + "/pids.max";
        } else {
            groups->missing_processes_ =
                places.unified.empty() ? why : why + ", nor a pids controller in cgroup v2";
        }
    }
    if (groups->cpu_file_.empty()) {
        std::string why;
        if (const auto cpuacct = make_below(places.cpuacct, "cpuacct", why);
            cpuacct && enter_v1(*cpuacct, why)) {
            groups->cpu_file_ = *cpuacct + "/cpuacct.usage";
            groups->cpu_in_microseconds_ = false;
        } else {
            groups->missing_cpu_ = unified_why + (unified_why.empty() ? "" : ", and ") + why;
        }
    }
    return groups;
}

RunGroups::~RunGroups() {
    if (unified_folder_ >= 0) {
        ::close(unified_folder_);
    }
    if (memory_peak_ >= 0) {
        ::close(memory_peak_);
    }
    for (const int tasks : task_lists_) {
        ::close(tasks);
    }
    // The group empties some moments after its last process is reaped: until then its removal
    // is refused as busy.
    for (const std::string& folder : made_) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (tree_.remove_folder(folder) != EBUSY) {
                break;
            }
            ::usleep(1000);
        }
    }
}

void RunGroups::start_run(std::uint64_t processes, std::uint64_t memory_bytes) {
    const auto set = [&](const std::string& file, std::uint64_t value,
                         std::optional<std::uint64_t>& set_before, const char* what) {
        if (set_before == value) {
            return;
        }
        if (const int error = tree_.write(file, std::to_string(value)); error != 0) {
            throw Failure(std::string("cannot set the ") + what + " in " + file + ": " +
                          system_reason(error));
        }
        set_before = value;
    };
    if (counts_processes()) {
        set(process_limit_file_, processes, processes_set_, "process limit");
    }
    if (limits_memory()) {
        // A sixteenth above the limit: at memory.max the kernel holds the group there, reclaiming
        // what it can, and may take seconds to kill; the watch stops the run at its first look
        // above the limit instead, and the kernel's limit stays the backstop.
        set(memory_limit_file_, memory_bytes + std::max<std::uint64_t>(memory_bytes / 16, 1 << 20),
            memory_set_, "memory limit");
        oom_kills_at_start_ = oom_kills();
        if (memory_peak_ < 0) {
            memory_peak_ = tree_.open(memory_peak_file_, O_RDWR);
        }
        // A write starts the peak anew for what is read through the same descriptor; a kernel
        // that cannot gives no peak rather than an earlier run's.
        if (memory_peak_ >= 0 && ::pwrite(memory_peak_, "reset\n", 6, 0) != 6) {
            ::close(memory_peak_);
            memory_peak_ = -1;
        }
    }
    if (counts_cpu()) {
        const auto counter = cpu_at_next_start_ ? cpu_at_next_start_ : cpu_counter();
        cpu_at_next_start_.reset();
        if (!counter) {
            throw Failure("cannot read the CPU time of " + cpu_file_ + ": " + system_reason(errno));
        }
        cpu_at_start_ = *counter;
    }
}

std::optional<std::uint64_t> RunGroups::cpu_counter() {
    const auto text = tree_.read(cpu_file_);
    if (!text) {
        return std::nullopt;
    }
    return number_after(*text, cpu_in_microseconds_ ? "usage_usec" : "");
}

std::optional<std::chrono::microseconds> RunGroups::spent_since_start(
    std::optional<std::uint64_t> counter) const {
    if (!counter || *counter < cpu_at_start_) {
        return std::nullopt;
    }
    const std::uint64_t spent = *counter - cpu_at_start_;
    return std::chrono::microseconds(
        static_cast<std::int64_t>(cpu_in_microseconds_ ? spent : spent / 1000));
}

std::optional<std::chrono::microseconds> RunGroups::cpu_time() {
    return spent_since_start(counts_cpu() ? cpu_counter() : std::nullopt);
}

std::optional<std::chrono::microseconds> RunGroups::finish_run(bool nothing_left) {
    const auto counter = counts_cpu() ? cpu_counter() : std::nullopt;
    if (nothing_left) {
        cpu_at_next_start_ = counter;
    }
    return spent_since_start(counter);
}

std::optional<std::uint64_t> RunGroups::memory_now() {
    if (!limits_memory()) {
        return std::nullopt;
    }
    const auto text = tree_.read(memory_now_file_);
    return text ? number_after(*text, "") : std::nullopt;
}

std::optional<std::uint64_t> RunGroups::memory_peak() {
    if (memory_peak_ < 0) {
        return std::nullopt;
    }
    char text[32];
    const ::ssize_t got = ::pread(memory_peak_, text, sizeof text - 1, 0);
    return got > 0 ? number_after({text, static_cast<std::size_t>(got)}, "") : std::nullopt;
}

std::uint64_t RunGroups::oom_kills() {
    const auto text = tree_.read(memory_events_file_);
    return text ? number_after(*text, "oom_kill").value_or(0) : 0;
}

void RunGroups::kill_left() {
    // Each listed process, until none is left. Not v2's cgroup.kill: on some kernels a process
    // forked into the group with CLONE_INTO_CGROUP after a kill is killed at birth.
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool any = false;
        for (const std::string& list : process_lists_) {
            // Named, so that the lines split from it outlive the loop's range expression.
            const std::string listed = tree_.read(list).value_or("");
            for (const std::string_view line : split(listed, '\n')) {
                const long process = std::strtol(std::string(line).c_str(), nullptr, 10);
                if (process > 0) {
                    any = true;
                    ::kill(static_cast<pid_t>(process), SIGKILL);
                }
            }
        }
        if (!any) {
            return;
        }
        ::usleep(1000);
    }
}

bool RunGroups::memory_killed() {
    return limits_memory() && oom_kills() > oom_kills_at_start_;
}

} // namespace cases
