// A folder of the program's own for the time it works: made new under a name no other process
// has, and removed with everything in it when it goes out of scope.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace cases {

class TemporaryFolder {
public:
    // Makes the folder `stem` followed by six characters, for its owner alone. Throws Failure,
    // "FAILED: reason".
    TemporaryFolder(const std::filesystem::path& stem, const std::string& failed);
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    // Removes it as far as it can: a destructor has no one to tell of a failure.
    ~TemporaryFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Removes `root` and everything under it. A solution's run can leave folders without the owner's
// write permission, whose entries remove_all cannot unlink; the owner gets it back on each first.
void remove_folder_tree(const std::filesystem::path& root, std::error_code& error);

} // namespace cases
