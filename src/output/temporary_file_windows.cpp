/*
 * Does the temporary file's work through the Windows API, turning error codes into readable
 * Failure messages. The constructor claims an unused name, write_all fills the file, close checks
 * the result and rename_to moves it over the target. open_ and renamed_ tell the destructor what
 * is left to do, so an exception between these steps still closes and deletes the file.
 */
#include "failure.hpp"
#include "output/temporary_file.hpp"

#include <algorithm>
#include <string>
#include <windows.h>

namespace cases {

namespace {

// The system's text for an error code, without its trailing line end and full stop.
std::string system_reason(DWORD error) {
    // Stays null when no message is found; LocalFree accepts that, and the reason becomes the bare
    // number, such as "error 5".
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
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

} // namespace

// CREATE_NEW makes the creation exclusive, which fopen's "x" mode is not on every Windows C
// runtime.
TemporaryFile::TemporaryFile(const std::filesystem::path& target, std::string name)
    : name_(std::move(name)), handle_(INVALID_HANDLE_VALUE) {
    for (unsigned attempt = 0; !open_; ++attempt) {
        path_ = temporary_sibling(target, GetCurrentProcessId(), attempt);
        // Share mode 0 keeps others from opening the file while the handle is open, and the handle
        // must be closed before the file can be deleted or renamed.
        handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        open_ = handle_ != INVALID_HANDLE_VALUE;
        const DWORD error = GetLastError();
        if (!open_ && (error != ERROR_FILE_EXISTS || attempt + 1 >= temporary_name_attempts)) {
            fail("cannot create", name_, error);
        }
    }
}

TemporaryFile::~TemporaryFile() {
    if (open_) {
        CloseHandle(handle_);
    }
    if (!renamed_) {
        DeleteFileW(path_.c_str());
    }
}

void TemporaryFile::write_all(std::string_view content) {
    while (!content.empty()) {
        // WriteFile takes a 32-bit length, so content goes in pieces of at most 1 GiB: 2.5 GiB
        // takes writes of 1, 1 and 0.5 GiB if each is complete.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
        DWORD written = 0;
        if (!WriteFile(handle_, content.data(), chunk, &written, nullptr)) {
            fail("cannot write", name_, GetLastError());
        }
        content.remove_prefix(written);
    }
}

void TemporaryFile::close() {
    open_ = false;
    if (!CloseHandle(handle_)) {
        fail("cannot write", name_, GetLastError());
    }
}

void TemporaryFile::rename_to(const std::filesystem::path& target) {
    // Without the flag an existing target makes the move fail. Copying is not allowed either, so a
    // target on another volume is an error.
    if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        fail("cannot replace", name_, GetLastError());
    }
    renamed_ = true;
}

} // namespace cases
