// The system's reason for a failed call, as the last part of a message ("what failed: reason"),
// and the same errno as an error code, for the interfaces that return one.
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace cases {

inline std::string system_reason(int error) {
    return std::generic_category().message(error);
}

inline std::error_code last_error() {
    return {errno, std::generic_category()};
}

} // namespace cases
