/*
 * Replaces a file through the Windows API so that its name never shows half-written content.
 * FolderOutput::replace creates a temporary file beside the target, writes it, closes it and
 * renames it, in that order. A failing call throws a Failure with the system's text for the error,
 * and the destructor then deletes the temporary file.
 */
#include "case_output.hpp"
#include "failure.hpp"

#include <algorithm>
#include <string>
#include <windows.h>

namespace cases {

namespace {

// The system's text for an error code, without its trailing line end and full stop.
std::string system_reason(DWORD error) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, hence the cast of a pointer to the pointer; LocalFree must release it.
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // Copied before the buffer is freed. A code without a text is reported by its number, such as
    // "error 5".
    std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

[[noreturn]] void fail(std::string_view what, const std::string& name, DWORD error) {
    throw Failure(std::string(what) + " " + name + ": " + system_reason(error));
}

// A temporary file that is removed again unless it was renamed into place. CREATE_NEW makes the
// creation exclusive, which fopen's "x" mode does not on every Windows C runtime.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& target, const std::string& name) {
        // A unique name per process and try: a file left by a killed run is skipped, not reused.
        for (unsigned attempt = 0; handle_ == INVALID_HANDLE_VALUE; ++attempt) {
            path_ = target;
            path_ += ".";
            path_ += std::to_string(GetCurrentProcessId());
            path_ += ".";
            path_ += std::to_string(attempt);
            path_ += ".tmp";
            // A share mode of 0 keeps others from opening the file while it is being written.
            handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            // Read at once, since a later API call may overwrite the thread's last error.
            const DWORD error = GetLastError();
            // Only a taken name leads to another try, up to try 1000; any other error ends the
            // loop. The constructor then throws, so no destructor runs to delete a file that is
            // not this object's.
            if (handle_ == INVALID_HANDLE_VALUE &&
                (error != ERROR_FILE_EXISTS || attempt >= 1000)) {
                fail("cannot create", name, error);
            }
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    ~TemporaryFile() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            // The handle goes before the deletion below, because a file opened without sharing
            // cannot be deleted while it is open.
            CloseHandle(handle_);
        }
        if (!renamed_) {
            DeleteFileW(path_.c_str());
        }
    }

    void write_all(std::string_view content, const std::string& name) {
        while (!content.empty()) {
            // WriteFile takes a 32-bit count, so longer content goes out in chunks of at most 1
            // GiB; a plain cast would cut a larger size short.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, content.data(), chunk, &written, nullptr)) {
                fail("cannot write", name, GetLastError());
            }
            // Advances by what was really written, not by the chunk asked for.
            content.remove_prefix(written);
        }
    }

    void close(const std::string& name) {
        const BOOL closed = CloseHandle(handle_);
        // Reset before the result is judged, so that a failed close is not repeated by the
        // destructor.
        handle_ = INVALID_HANDLE_VALUE;
        if (!closed) {
            fail("cannot write", name, GetLastError());
        }
    }

    void rename_to(const std::filesystem::path& target, const std::string& name) {
        // Without MOVEFILE_REPLACE_EXISTING the move would fail whenever the target already
        // exists.
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            fail("cannot replace", name, GetLastError());
        }
        // Tells the destructor that there is no temporary file left to delete.
        renamed_ = true;
    }

private:
    std::filesystem::path path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool renamed_ = false;
};

} // namespace

FolderOutput::FolderOutput(std::filesystem::path folder) : folder_(std::move(folder)) {}

void FolderOutput::replace(const std::string& name, std::string_view content) {
    const std::filesystem::path target = folder_ / name;
    TemporaryFile temporary(target, name);
    temporary.write_all(content, name);
    temporary.close(name);
    temporary.rename_to(target, name);
}

} // namespace cases
