/*
 * Carries out planned mount steps one by one and stops at the first that fails. One `Applier`
 * lives through the whole list, and its state links the steps: a keep appends a descriptor that
 * later steps name by index, while entering the stage and pivoting change how later paths are
 * read. The steps must therefore run in plan order, each keep before its use. A bind or cover with
 * nothing to work on counts as done, but an overlay needs all three of its folders.
 */
#include "grading/run_view_linux.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef MOUNT_ATTR_RDONLY
#define MOUNT_ATTR_RDONLY 0x00000001
#endif
#ifndef AT_RECURSIVE
#define AT_RECURSIVE 0x8000
#endif

namespace cases {

namespace {

using Kind = ViewStep::Kind;

// Laid out as the kernel's `mount_attr`: four 64-bit fields in this order, passed along with their
// size.
struct MountAttributes {
    std::uint64_t set;
    std::uint64_t clear;
    std::uint64_t propagation;
    std::uint64_t user_namespace;
};

// Reaches the kept file through its descriptor, even when its old path is covered or gone; it
// needs a /proc at the current root.
std::string kept_path(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// tmpfs reads the mode as octal, so a mode of decimal 1023 is written as "mode=1777".
std::string tmpfs_options(const ViewStep& step) {
    char mode[8];
    const int length = std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(step.mode));
    return "size=" + std::to_string(step.bytes) + ",nr_inodes=" + std::to_string(step.inodes) +
           ",mode=" + std::string(mode, static_cast<std::size_t>(length));
}

// A symbolic link is neither folder nor file here, so no cover is mounted through one; a failed
// lookup is a no.
bool is(const std::string& path, mode_t type) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

class Applier {
public:
    ~Applier() {
        for (const int descriptor : kept_) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    }

    // True when done (or nothing was there to do).
    bool apply(const ViewStep& step) {
        const std::string path = where(step.path);
        switch (step.kind) {
        case Kind::private_mounts:
            return ::mount(nullptr, path.c_str(), nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        case Kind::keep:
            // A failed open is stored too, as -1, so that later indexes still match: with the
            // second of three keeps gone, the third is still source 2.
            kept_.push_back(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            return true;
        case Kind::stage:
        case Kind::tmpfs:
            return ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           tmpfs_options(step).c_str()) == 0;
        case Kind::enter_stage:
            staged_ = ::chdir(path.c_str()) == 0;
            return staged_;
        case Kind::folder:
            return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
        case Kind::file:
            return ::mknod(path.c_str(), S_IFREG | 0644, 0) == 0 || errno == EEXIST;
        case Kind::link:
            return ::symlink(step.target.c_str(), path.c_str()) == 0;
        case Kind::bind:
            return source(step.source) < 0 ||
                   ::mount(kept_path(source(step.source)).c_str(), path.c_str(), nullptr,
                           MS_BIND | MS_REC, nullptr) == 0;
        case Kind::lower:
            return source(step.source) < 0 ||
                   ::mount(kept_path(source(step.source)).c_str(), path.c_str(), nullptr, MS_BIND,
                           nullptr) == 0;
        case Kind::cover:
            return !is(path, S_IFDIR) ||
                   ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           tmpfs_options(step).c_str()) == 0;
        case Kind::cover_file:
            return !is(path, S_IFREG) || source(step.source) < 0 ||
                   ::mount(kept_path(source(step.source)).c_str(), path.c_str(), nullptr,
                           MS_BIND, nullptr) == 0;
        case Kind::overlay: {
            const std::string options = "lowerdir=" + kept_path(source(step.source)) +
                                        ",upperdir=" + kept_path(source(step.upper)) +
                                        ",workdir=" + kept_path(source(step.work));
            // A missing layer is a failure here. No system call has set errno yet, so it is set by
            // hand for the report.
            if (source(step.source) < 0 || source(step.upper) < 0 || source(step.work) < 0) {
                errno = ENOENT;
                return false;
            }
            return ::mount("overlay", path.c_str(), "overlay", MS_NOSUID | MS_NODEV,
                           options.c_str()) == 0;
        }
        case Kind::proc:
            return ::mount("proc", path.c_str(), "proc",
                           MS_NOSUID | MS_NODEV | MS_NOEXEC | MS_RDONLY, nullptr) == 0;
        case Kind::read_only: {
            // One call changes the whole tree of mounts; with nothing to clear, their other
            // attributes stay.
            MountAttributes read_only{MOUNT_ATTR_RDONLY, 0, 0, 0};
            return ::syscall(SYS_mount_setattr, AT_FDCWD, path.c_str(), AT_RECURSIVE, &read_only,
                             sizeof read_only) == 0;
        }
        case Kind::pivot:
            // With both arguments ".", the old root ends up stacked on the new one, needing no
            // folder of its own; the "." of `detach_old` then names it.
            pivoted_ = ::syscall(SYS_pivot_root, ".", ".") == 0;
            return pivoted_;
        case Kind::detach_old:
            return ::umount2(".", MNT_DETACH) == 0;
        }
        errno = EINVAL;
        return false;
    }

private:
    // A path of the view where the step applies: inside the stage from its entry to the pivot.
    std::string where(const std::string& path) const {
        // In the stage, "/usr" becomes "./usr", relative to the folder `enter_stage` changed into.
        if (!staged_ || pivoted_) {
            return path;
        }
        return path == "/" ? "." : "." + path;
    }

    // An index out of range gives -1, just as a failed keep does, so callers test only the sign.
    int source(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < kept_.size() ? kept_[index] : -1;
    }

    std::vector<int> kept_;
    bool staged_ = false;
    bool pivoted_ = false;
};

} // namespace

std::optional<ViewFailure> apply_view(const std::vector<ViewStep>& steps) {
    Applier applier;
    for (const ViewStep& step : steps) {
        if (!applier.apply(step)) {
            // errno is copied before the applier's destructor closes descriptors, which could
            // change it.
            return ViewFailure{step.kind, errno};
        }
    }
    return std::nullopt;
}

} // namespace cases
