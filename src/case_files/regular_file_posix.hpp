// Opening a case file the POSIX way without waiting on it: a FIFO or a device put in its place
// cannot block the open, and only a regular file is ever read. Judged on the open descriptor, so
// that nothing swapped in after a look at the path is read instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace cases {

struct RegularFile {
    int descriptor; // read-only, blocking again, close-on-exec; the caller closes it
    std::uintmax_t size;
};

// Opens `path`, called `name` in messages. Throws Failure, "NAME: cannot open: reason", "NAME:
// not a regular file" or "NAME: cannot read: reason", with nothing left open.
RegularFile open_regular_file(const std::filesystem::path& path, std::string_view name);

} // namespace cases
