/*
 * Creates a uniquely named folder and later deletes its tree, restoring the owner's access from
 * the top down before removal.
 */
#include "system/temporary_folder_posix.hpp"

#include "failure.hpp"
#include "system/system_reason.hpp"

#include <cerrno>
#include <cstdlib>

namespace cases {

TemporaryFolder::TemporaryFolder(const std::filesystem::path& stem, const std::string& failed) {
    // mkdtemp overwrites the six X's in place, so path_ is taken from `name` only afterwards.
    std::string name = stem.string() + "XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) {
        throw Failure(failed + ": " + system_reason(errno));
    }
    path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    remove_folder_tree(path_, ignored);
}

void remove_folder_tree(const std::filesystem::path& root, std::error_code& error) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    // An error ends this walk early, but remove_all still runs and alone sets the caller's
    // `error`.
    for (fs::recursive_directory_iterator entry(root, ignored), end; !ignored && entry != end;
         entry.increment(ignored)) {
        // Not through a symbolic link: that could reach folders the run does not own.
        if (entry->symlink_status(ignored).type() == fs::file_type::directory) {
            // Must precede the increment, which opens this folder to descend into it.
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(root, error);
}

} // namespace cases
