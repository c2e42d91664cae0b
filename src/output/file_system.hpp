// The few system calls behind a temporary file, as an interface so that tests can make any one of
// them fail, or interrupt it, at a moment they choose. Each platform implements it with its own
// calls; each call reports the system's error instead of throwing.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace cases {

class FileSystem {
public:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif

    virtual ~FileSystem() = default;

    // Creates `path` and opens it for writing, only if no file, folder or link has that name:
    // an existing name gives std::errc::file_exists.
    virtual std::error_code create_exclusive(const std::filesystem::path& path, Handle& file) = 0;
    // Writes all of `content`, or fails.
    virtual std::error_code write(Handle file, std::string_view content) = 0;
    // Some file systems report a failed write only here. The handle is gone either way.
    virtual std::error_code close(Handle file) = 0;
    // Replaces `target` as a whole, or leaves it as it was.
    virtual std::error_code rename(const std::filesystem::path& from,
                                   const std::filesystem::path& target) = 0;
    // Renames `from` to `target` only if no file, folder or link has that name: an existing name
    // gives std::errc::file_exists and is left as it is.
    virtual std::error_code rename_new(const std::filesystem::path& from,
                                       const std::filesystem::path& target) = 0;
    virtual void remove(const std::filesystem::path& path) noexcept = 0;
};

// The platform's own calls.
FileSystem& system_file_system();

// The number of this process, which keeps the temporary names of concurrent runs apart.
unsigned long current_process_id();

} // namespace cases
