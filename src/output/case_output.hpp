// Where the generated files go. Generation writes only through this interface, so tests can keep
// the files in memory and inject faults.
#pragma once

#include "output/file_system.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace cases {

class CaseOutput {
public:
    virtual ~CaseOutput() = default;

    // Replaces the file `name` by `content` as a whole, or throws Failure.
    virtual void replace(const std::string& name, std::string_view content) = 0;
};

// Files in a folder on disk, each replaced by way of a TemporaryFile: the name holds either its
// old content or all of the new. On failure the temporary file is removed and the Failure names
// the file and the system's reason.
class FolderOutput final : public CaseOutput {
public:
    explicit FolderOutput(std::filesystem::path folder, FileSystem& files = system_file_system());

    void replace(const std::string& name, std::string_view content) override;

private:
    std::filesystem::path folder_;
    FileSystem& files_;
};

} // namespace cases
