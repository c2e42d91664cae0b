/*
 * Both functions claim the new name with a system call that itself refuses an existing one, and
 * return any failure as an error code.
 */
#include "system/rename_linux.hpp"

#include "system/system_reason.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cases {

std::error_code rename_without_replacing(const std::filesystem::path& from,
                                         const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    // Saved before lstat, which can overwrite errno.
    const std::error_code error = last_error();
    struct stat status {};
    // lstat does not follow a symbolic link, so links and folders keep the EINVAL.
    if (error == std::errc::invalid_argument && ::lstat(from.c_str(), &status) == 0 &&
        S_ISREG(status.st_mode)) {
        return link_without_replacing(from, target);
    }
    return error;
}

std::error_code link_without_replacing(const std::filesystem::path& from,
                                       const std::filesystem::path& target) {
    // Linking first means a refusal leaves `from` untouched.
    if (::link(from.c_str(), target.c_str()) != 0) {
        return last_error();
    }
    ::unlink(from.c_str());
    return {};
}

} // namespace cases
