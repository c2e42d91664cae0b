// Writing one of the kernel's settings files (/proc/self/uid_map, /proc/sys/...) in one write, as
// the kernel takes them: in the run's init and in the child of a spawn too, so with nothing but
// system calls and no allocation.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace cases {

// Whether all of `text` was written; errno says why not. A relative `path` lies in `folder` (a
// descriptor of a /proc).
inline bool write_kernel_setting(int folder, const char* path, std::string_view text) {
    const int file = ::openat(folder, path, O_WRONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool written =
        ::write(file, text.data(), text.size()) == static_cast<::ssize_t>(text.size());
    const int error = errno;
    ::close(file);
    errno = error;
    return written;
}

inline bool write_kernel_setting(const char* path, std::string_view text) {
    return write_kernel_setting(AT_FDCWD, path, text);
}

} // namespace cases
