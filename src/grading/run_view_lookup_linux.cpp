#include "grading/run_view_lookup_linux.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cases {

namespace {

NamedPath looked_up(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return {path, PathKind::missing};
    }
    const std::string identity = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    switch (status.st_mode & S_IFMT) {
    case S_IFDIR:
        return {path, PathKind::folder, identity};
    case S_IFREG:
        return {path, PathKind::file, identity};
    case S_IFLNK:
        return {path, PathKind::link, identity};
    default:
        return {path, PathKind::other, identity};
    }
}

// Absolute, without symbolic links or dots, as far as the path exists.
std::string real_path(const std::filesystem::path& path) {
    std::error_code error;
    const auto found = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    return (error ? std::filesystem::absolute(path).lexically_normal() : found).string();
}

// The whole table, read again from its start.
std::string whole_table(int file) {
    std::string text;
    if (::lseek(file, 0, SEEK_SET) != 0) {
        return text;
    }
    char chunk[8192];
    for (::ssize_t got; (got = ::read(file, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

// The tree a program found in a bin, sbin or shims folder was installed in (a version manager's
// shims run programs from there): below the root's own folders, and not a home folder itself.
std::optional<std::string> installation_prefix(const std::vector<std::string>& command) {
    if (command.empty() || command.front().empty() || command.front().front() != '/') {
        return std::nullopt;
    }
    const std::filesystem::path folder = std::filesystem::path(command.front()).parent_path();
    const std::filesystem::path prefix = folder.parent_path();
    const std::string name = folder.filename().string();
    const char* const home = std::getenv("HOME");
    if ((name != "bin" && name != "sbin" && name != "shims") ||
        std::distance(prefix.begin(), prefix.end()) < 3 ||
        (home != nullptr && std::filesystem::path(home) == prefix)) {
        return std::nullopt;
    }
    return real_path(prefix);
}

} // namespace

ViewLookup::ViewLookup() : table_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

const std::vector<MountEntry>& ViewLookup::mounts() {
    // The kernel marks the open table with POLLPRI once a mount or unmount changed it since the
    // last poll; the poll comes before the read, so that a change during the read shows next time.
    pollfd changed{table_.get(), POLLPRI, 0};
    if (table_.get() < 0 || !mounts_read_ || ::poll(&changed, 1, 0) != 0) {
        if (table_.get() < 0) {
            table_ = Descriptor(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
        }
        mounts_ = parse_mount_table(table_.get() < 0 ? "" : whole_table(table_.get()));
        mounts_read_ = table_.get() >= 0;
    }
    return mounts_;
}

ViewPlan ViewLookup::look_up(const std::filesystem::path& folder,
                             const std::vector<std::filesystem::path>& hidden,
                             const std::vector<std::string>& command, std::uint64_t folder_bytes) {
    ViewRequest request;
    for (const char* entry : system_entries) {
        const NamedPath found = looked_up(std::string("/") + entry);
        const std::string& path = found.path;
        const PathKind kind = found.kind;
        if (kind == PathKind::folder || kind == PathKind::link) {
            char target[4096];
            const ::ssize_t length = kind == PathKind::link
                                         ? ::readlink(path.c_str(), target, sizeof target)
                                         : 0;
            request.system.push_back(found);
            request.link_targets.emplace_back(target, length > 0 ? length : 0);
        }
    }
    request.caller_folder = real_path(folder);
    request.caller_identity = looked_up(request.caller_folder).identity;
    for (const auto& path : hidden) {
        request.hidden.push_back(looked_up(real_path(path)));
    }
    for (const std::string& word : command) {
        if (!word.empty() && word.front() == '/') {
            request.named.push_back(looked_up(real_path(word)));
        }
    }
    if (const auto prefix = installation_prefix(command)) {
        request.named.push_back(looked_up(*prefix));
    }
    request.mounts = mounts();
    request.folder_bytes = folder_bytes;
    if (request != last_request_) {
        last_plan_ = plan_view(request);
        last_request_ = std::move(request);
    }
    return last_plan_;
}

} // namespace cases
