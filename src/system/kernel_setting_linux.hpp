// Writing one of the kernel's settings files (/proc/self/uid_map, /proc/sys/...) in one write, as
// the kernel takes them: in the run's init and in the child of a spawn too, so with nothing but
// system calls and no allocation.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace cases {

// Whether all of `text` was written; errno says why not.
inline bool write_kernel_setting(const char* path, std::string_view text) {
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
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

} // namespace cases
