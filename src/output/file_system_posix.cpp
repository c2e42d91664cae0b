// PosixFileSystem: the POSIX calls behind a temporary file.
#include "output/file_system.hpp"
#include "system/rename_linux.hpp"
#include "system/system_reason.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cases {

namespace {

class PosixFileSystem final : public FileSystem {
public:
    std::error_code create_exclusive(const std::filesystem::path& path, Handle& file) override {
        // O_EXCL makes the check for an existing name and the creation one step, so two processes
        // cannot both get the file. The umask narrows 0666, and O_CLOEXEC keeps the descriptor out
        // of programs started by exec.
        file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return file < 0 ? last_error() : std::error_code();
    }

    std::error_code write(Handle file, std::string_view content) override {
        // One call may take fewer bytes than asked: if 4 of 10 are written, the next round offers
        // the other 6. EINTR means that nothing was written, so the same bytes are tried again.
        while (!content.empty()) {
            const ssize_t written = ::write(file, content.data(), content.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return last_error();
            }
            content.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    // Not retried on EINTR: on Linux the descriptor is closed even then.
    std::error_code close(Handle file) override {
        return ::close(file) != 0 ? last_error() : std::error_code();
    }

    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& target) override {
        // POSIX rename swaps the name in one step, but only within one file system; across two it
        // fails with EXDEV.
        return std::rename(from.c_str(), target.c_str()) != 0 ? last_error() : std::error_code();
    }

    std::error_code rename_new(const std::filesystem::path& from,
                               const std::filesystem::path& target) override {
        return rename_without_replacing(from, target);
    }

    // A failed unlink goes unreported, as the interface has no way to return it.
    void remove(const std::filesystem::path& path) noexcept override { ::unlink(path.c_str()); }
};

} // namespace

FileSystem& system_file_system() {
    static PosixFileSystem files;
    return files;
}

unsigned long current_process_id() {
    return static_cast<unsigned long>(::getpid());
}

} // namespace cases
