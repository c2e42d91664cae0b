// Reading a case file with the Windows calls: opened by its wide name, judged by its handle's
// type and size, then read up to one byte past its cap.
#include "case_files/case_reader.hpp"
#include "failure.hpp"
#include "system/system_reason_windows.hpp"

#include <algorithm>
#include <system_error>
#include <windows.h>

namespace cases {

namespace {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { ::CloseHandle(handle_); }

    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

std::string PlatformFiles::load(const std::filesystem::path& path, std::string_view name,
                                std::size_t size_limit) {
    const std::string prefix = std::string(name) + ": ";
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is judged like any other type.
    const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        throw Failure(prefix + "cannot open: " + windows_reason());
    }
    const Handle file(opened);
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw Failure(prefix + "not a regular file");
    }
    const std::uintmax_t size =
        (std::uintmax_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    if (size > size_limit) {
        fail_too_large(name, size, size_limit);
    }
    // Reading stops one byte past the limit, whatever size the file grows to meanwhile.
    std::string content(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (content.size() > size_limit) {
                fail_too_large(name, std::nullopt, size_limit);
            }
            content.resize(std::min<std::size_t>(content.size() * 2, size_limit + 1));
        }
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - filled, 1 << 30));
        DWORD read = 0;
        if (!::ReadFile(file.get(), content.data() + filled, wanted, &read, nullptr)) {
            throw Failure(prefix + "cannot read: " + windows_reason());
        }
        if (read == 0) {
            break;
        }
        filled += read;
    }
    content.resize(filled);
    return content;
}

} // namespace cases
