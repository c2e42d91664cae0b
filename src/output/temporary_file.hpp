// A temporary sibling of a file, created exclusively so that no existing file or link is ever
// written through. Renamed into place it replaces the file as a whole; otherwise it is removed
// when it goes out of scope. Each platform implements it with its own calls; every failure throws
// Failure naming the file and the system's reason.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cases {

class TemporaryFile {
public:
    // `name` is how messages call the target.
    TemporaryFile(const std::filesystem::path& target, std::string name);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    void write_all(std::string_view content);
    // Some file systems report a failed write only when the file is closed.
    void close();
    void rename_to(const std::filesystem::path& target);

private:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif

    std::string name_;
    std::filesystem::path path_;
    Handle handle_;
    bool open_ = false;
    bool renamed_ = false;
};

// The name of the temporary sibling for one try: unique per process and try, so that a file left
// by a killed run is skipped rather than reused.
inline std::filesystem::path temporary_sibling(const std::filesystem::path& target,
                                               unsigned long process, unsigned attempt) {
    std::filesystem::path sibling = target;
    sibling += "." + std::to_string(process) + "." + std::to_string(attempt) + ".tmp";
    return sibling;
}

// The file name whose temporary sibling `name` is, if it has that form ("NAME.PID.TRY.tmp").
std::optional<std::string> temporary_sibling_target(std::string_view name);

// How many names a creation tries before it gives up.
inline constexpr unsigned temporary_name_attempts = 1000;

} // namespace cases
