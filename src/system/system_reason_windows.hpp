// The system's reason for a failed Windows call, from GetLastError, in the form of every other
// reason: the system's text without its line end and full stop.
#pragma once

#include <string>
#include <system_error>

namespace cases {

// GetLastError's code as an error code; a name that exists is std::errc::file_exists, as on
// POSIX.
std::error_code last_windows_error();

// Its text.
std::string windows_reason();

} // namespace cases
