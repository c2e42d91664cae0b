// WindowsFileSystem: the Windows calls behind a temporary file. CREATE_NEW makes the creation
// exclusive, which fopen's "x" mode is not on every Windows C runtime.
#include "output/file_system.hpp"
#include "system/system_reason_windows.hpp"

#include <algorithm>
#include <string>
#include <windows.h>

namespace cases {

namespace {

class WindowsFileSystem final : public FileSystem {
public:
    std::error_code create_exclusive(const std::filesystem::path& path, Handle& file) override {
        // A share mode of 0 keeps others from opening the file until the handle is closed. Failure
        // is INVALID_HANDLE_VALUE, not a null handle.
        file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        return file == INVALID_HANDLE_VALUE ? last_windows_error() : std::error_code();
    }

    std::error_code write(Handle file, std::string_view content) override {
        while (!content.empty()) {
            // WriteFile takes a 32-bit length, which a larger content would overflow in the cast.
            // Pieces of at most 1 GiB avoid that: 2.5 GiB go out as 1, 1 and 0.5 if each is
            // written in full.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
            DWORD written = 0;
            if (!WriteFile(file, content.data(), chunk, &written, nullptr)) {
                return last_windows_error();
            }
            content.remove_prefix(written);
        }
        return {};
    }

    std::error_code close(Handle file) override {
        // CloseHandle returns non-zero on success, the reverse of the POSIX close.
        return CloseHandle(file) ? std::error_code() : last_windows_error();
    }

    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& target) override {
        // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy
        // and a delete, which could leave a partial target.
        return MoveFileExW(from.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)
                   ? std::error_code()
                   : last_windows_error();
    }

    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    std::error_code rename_new(const std::filesystem::path& from,
                               const std::filesystem::path& target) override {
        return MoveFileExW(from.c_str(), target.c_str(), 0) ? std::error_code() : last_windows_error();
    }

    // The result is dropped. A file from create_exclusive must be closed first, since its share
    // mode also refuses deletion while the handle is open.
    void remove(const std::filesystem::path& path) noexcept override { DeleteFileW(path.c_str()); }
};

} // namespace

FileSystem& system_file_system() {
    static WindowsFileSystem files;
    return files;
}

unsigned long current_process_id() {
    return GetCurrentProcessId();
}

} // namespace cases
