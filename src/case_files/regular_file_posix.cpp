/*
 * Opens a path, checks the descriptor with fstat, and returns it with its size once it is known to
 * be a regular file. Every failure after the open goes through one lambda that closes the
 * descriptor before throwing.
 */
#include "case_files/regular_file_posix.hpp"

#include "failure.hpp"
#include "system/system_reason.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace cases {

RegularFile open_regular_file(const std::filesystem::path& path, std::string_view name) {
    const std::string prefix = std::string(name) + ": ";
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        throw Failure(prefix + "cannot open: " + system_reason(errno));
    }
    // Callers build the message, errno included, before this runs, so the close cannot change the
    // reason reported.
    const auto fail = [&](const std::string& what) {
        ::close(descriptor);
        throw Failure(prefix + what);
    };
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        fail("cannot read: " + system_reason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        fail("not a regular file");
    }
    // Reads the flags first so that only O_NONBLOCK is cleared.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail("cannot read: " + system_reason(errno));
    }
    return {descriptor, static_cast<std::uintmax_t>(status.st_size)};
}

} // namespace cases
