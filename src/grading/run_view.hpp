// The run's view of the system as lists of mount steps, planned apart from the system calls that
// carry them out (run_view_linux.cpp), so that what a run sees can be read and tested as a plain
// value. Most of the view is the same for every run of a runner: it is prepared once, read-only,
// and each run gets a copy of it with only what must be new for it mounted on top. The run's root is built from what it needs: the system's programs and libraries, a
// minimal /dev, its own /proc, private /tmp and /dev/shm, the caller's folder behind a private
// writable layer, and what the command names; the cases folder and the scratch space are covered
// wherever they would show, a second mount of their file system included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

// One step, one system call. Paths are absolute paths of the run's view; in the prepared steps, up
// to `enter_stage` they are the machine's own, from there on in the root being built (the stage),
// until `pivot` makes it the root; the per-run steps' are paths of the prepared view.
struct ViewStep {
    enum class Kind {
        private_mounts, // nothing mounted from here on reaches the machine
        keep,           // opens `path` (O_PATH) as the next kept source, or none if it is gone
        stage,          // the tmpfs the root is built in, at `path`
        enter_stage,    // changes into it
        folder,         // makes the folder `path`
        file,           // makes the empty file `path`, a place to bind a file onto
        link,           // a symbolic link at `path` to `target`
        bind,           // kept source `source` at `path`, with what is mounted below it
        lower,          // kept source `source` at `path` alone: an overlay's lower layer, which
                        // the kernel refuses where a locked mount lies below it
        tmpfs,          // a fresh file system in memory at `path`: `bytes`, `inodes`, `mode`
        cover,          // an empty tmpfs over the folder `path`, if there is one
        cover_file,     // kept `source` (/dev/null) over the file `path`, if there is one
        overlay,        // kept `source` at `path`, its writes going to kept `upper` and `work`
        proc,           // a /proc of the run's own processes at `path`, read-only
        read_only,      // `path` and every mount below it read-only
        pivot,          // the stage becomes the root, the machine's root below it
        detach_old,     // the machine's root is let go
    };
    Kind kind;
    std::string path;
    // Of a link, where it points; of a keep or a cover of the prepared steps, the file the lookup
    // found at `path` ("DEVICE:INODE"): a view prepared from another file there is another view.
    std::string target = {};
    int source = -1;
    int upper = -1;
    int work = -1;
    std::uint64_t bytes = 0;
    std::uint64_t inodes = 0;
    std::uint32_t mode = 0;

    bool operator==(const ViewStep&) const = default;
};

// One line of the mount table (/proc/self/mountinfo): which file system, which of its folders,
// and where.
struct MountEntry {
    std::string device; // "MAJOR:MINOR"
    std::string root;   // the folder of the file system that shows at `point`
    std::string point;

    bool operator==(const MountEntry&) const = default;
};

std::vector<MountEntry> parse_mount_table(std::string_view text);

// What the file system holds at a path the view is planned from, as lstat tells it.
enum class PathKind { missing, folder, file, link, other };

struct NamedPath {
    std::string path; // absolute, without symbolic links
    PathKind kind;
    std::string identity = {}; // "DEVICE:INODE", where it is there

    bool operator==(const NamedPath&) const = default;
};

struct ViewRequest {
    // The top-level entries of the machine's root the run gets ("usr", "bin", ...) as they are:
    // a folder is bound, a link copied with `link_targets`' entry of the same index.
    std::vector<NamedPath> system;
    std::vector<std::string> link_targets;
    std::string caller_folder; // absolute, without symbolic links; the run's current folder
    std::string caller_identity; // as NamedPath's
    std::vector<NamedPath> hidden; // the cases folder and the scratch space
    std::vector<NamedPath> named;  // what the command names by a path, its program first
    std::vector<MountEntry> mounts;
    std::uint64_t folder_bytes = 0; // of each private folder: /tmp, /dev/shm, the caller's layer

    bool operator==(const ViewRequest&) const = default;
};

// The top-level entries of the root a run gets, where the machine has them.
inline constexpr const char* system_entries[] = {"usr", "bin", "sbin", "lib", "lib32", "lib64",
                                                  "libx32", "etc", "opt"};
// The device nodes of a run's /dev.
inline constexpr const char* run_devices[] = {"null", "zero", "full", "random", "urandom", "tty"};

// The stage, on the machine: an empty folder that every system has.
inline constexpr const char* stage_path = "/tmp";
// Where the prepared view keeps the caller's folder alone, for each run's layer over it, and the
// machine's /proc, without which the kernel lets no run mount a /proc of its own: below the run's
// own /dev/shm, so that no run sees them, and not below the run's /proc, which would show the
// machine's processes to whoever looks through it while the run's namespaces are taken down.
inline constexpr const char* lower_path = "/dev/shm/caller";
inline constexpr const char* machine_proc_path = "/dev/shm/proc";

// The inodes a private folder of `bytes` may hold: a page's worth each, so that empty files
// cost the machine no more than the folder's size allows.
std::uint64_t inode_cap(std::uint64_t bytes);

struct ViewPlan {
    // Made once per runner and view: nothing a run writes to, everything read-only at its end.
    std::vector<ViewStep> prepared;
    // Made in each run's copy of the prepared view: its /proc, its private folders and the
    // caller's folder's layer, what shows in those (the covers and what is bound back), their
    // read-only steps. Its sources are opened first, from the prepared view, which shows them.
    std::vector<ViewStep> per_run;

    bool operator==(const ViewPlan&) const = default;
};

ViewPlan plan_view(const ViewRequest& request);

// One line per step, as a reader follows them.
std::string describe_view(const std::vector<ViewStep>& steps);

// A step as one line of the run's plan text and back (with `escape` for paths); none for a line
// of another shape.
std::string encode_view_step(const ViewStep& step, std::string (*escape)(std::string_view));
std::optional<ViewStep> decode_view_step(std::string_view line,
                                         std::optional<std::string> (*unescape)(std::string_view));

// A whole unsigned decimal number as the plan text writes it; none for anything else.
std::optional<std::uint64_t> plan_number(std::string_view text);

} // namespace cases
