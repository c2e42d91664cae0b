/*
 * Turns the thread's last Windows error into an error code whose category looks up the text only
 * when message() is called.
 */
#include "system/system_reason_windows.hpp"

#include <windows.h>

namespace cases {

namespace {

class WindowsErrors final : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }

    std::string message(int code) const override {
        char* text = nullptr;
        // With ALLOCATE_BUFFER the system stores its own buffer's address in `text`, hence the
        // cast; IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed.
        const DWORD length = FormatMessageA(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
        std::string reason =
            length > 0 ? std::string(text, length) : "error " + std::to_string(code);
        LocalFree(text);
        // "Access is denied.\r\n" becomes "Access is denied".
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                                   reason.back() == '.' || reason.back() == ' ')) {
            reason.pop_back();
        }
        return reason;
    }
};

} // namespace

std::error_code last_windows_error() {
    // Static because an error_code keeps only a pointer to its category, and categories compare by
    // address.
    static const WindowsErrors errors;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return {static_cast<int>(code), errors};
}

std::string windows_reason() {
    return last_windows_error().message();
}

} // namespace cases
