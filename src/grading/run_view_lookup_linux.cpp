#include "grading/run_view_lookup_linux.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cases {

namespace {

PathKind kind_of(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return PathKind::missing;
    }
    switch (status.st_mode & S_IFMT) {
    case S_IFDIR:
        return PathKind::folder;
    case S_IFREG:
        return PathKind::file;
    case S_IFLNK:
        return PathKind::link;
    default:
        return PathKind::other;
    }
}

// Absolute, without symbolic links or dots, as far as the path exists.
std::string real_path(const std::filesystem::path& path) {
    std::error_code error;
    const auto found = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    return (error ? std::filesystem::absolute(path).lexically_normal() : found).string();
}

std::string mount_table() {
    std::string text;
    const int file = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return text;
    }
    char chunk[8192];
    for (::ssize_t got; (got = ::read(file, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(file);
    return text;
}

} // namespace

std::vector<ViewStep> look_up_view(const std::filesystem::path& folder,
                                   const std::vector<std::filesystem::path>& hidden,
                                   const std::vector<std::string>& command,
                                   std::uint64_t folder_bytes) {
    ViewRequest request;
    for (const char* entry : system_entries) {
        const std::string path = std::string("/") + entry;
        const PathKind kind = kind_of(path);
        if (kind == PathKind::folder || kind == PathKind::link) {
            char target[4096];
            const ::ssize_t length = kind == PathKind::link
                                         ? ::readlink(path.c_str(), target, sizeof target)
                                         : 0;
            request.system.push_back({path, kind});
            request.link_targets.emplace_back(target, length > 0 ? length : 0);
        }
    }
    request.caller_folder = real_path(folder);
    for (const auto& path : hidden) {
        const std::string place = real_path(path);
        request.hidden.push_back({place, kind_of(place)});
    }
    for (const std::string& word : command) {
        if (!word.empty() && word.front() == '/') {
            const std::string place = real_path(word);
            request.named.push_back({place, kind_of(place)});
        }
    }
    request.mounts = parse_mount_table(mount_table());
    request.folder_bytes = folder_bytes;
    return plan_view(request);
}

} // namespace cases
