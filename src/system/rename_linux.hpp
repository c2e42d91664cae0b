// Giving a file or folder a name only if nothing has that name yet, in one step: a plain rename
// would replace a file, or an empty folder, that appeared since anyone looked.
#pragma once

#include <filesystem>
#include <system_error>

namespace cases {

// Renames `from` to `target` by renameat2's RENAME_NOREPLACE; an existing target gives
// std::errc::file_exists and is left as it is. A file system without that rename (EINVAL: NFS,
// some FUSE ones) gets a file by link_without_replacing instead.
std::error_code rename_without_replacing(const std::filesystem::path& from,
                                         const std::filesystem::path& target);

// The same for a file by a hard link, which refuses an existing name too, and the unlink of the
// old name.
std::error_code link_without_replacing(const std::filesystem::path& from,
                                       const std::filesystem::path& target);

} // namespace cases
