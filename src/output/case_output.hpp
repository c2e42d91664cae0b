// Where the generated files go. Generation writes only through this interface, so tests can keep
// the files in memory and inject faults.
#pragma once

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

// Files in a folder on disk. The content goes to a TemporaryFile, which is renamed over the name
// only once it is complete and closed without error: the name holds either its old content or
// all of the new. On failure the temporary file is removed and the Failure names the file and
// the system's reason.
class FolderOutput final : public CaseOutput {
public:
    explicit FolderOutput(std::filesystem::path folder);

    void replace(const std::string& name, std::string_view content) override;

private:
    std::filesystem::path folder_;
};

} // namespace cases
