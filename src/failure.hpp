// The project's one error type: a message for the user, carried up to main, which prints it and
// sets the exit status; and the form in which messages name a path.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace cases {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A path as UTF-8 text, for messages on every platform: the narrow string() of a Windows path
// loses or refuses characters beyond its code page.
inline std::string display_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace cases
