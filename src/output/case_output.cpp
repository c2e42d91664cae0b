/*
 * Replaces a file in one folder by writing the whole content to a TemporaryFile and committing
 * last, so a write that throws never reaches the commit.
 */
#include "output/case_output.hpp"

#include "output/temporary_file.hpp"

namespace cases {

FolderOutput::FolderOutput(std::filesystem::path folder, FileSystem& files)
    : folder_(std::move(folder)), files_(files) {}

void FolderOutput::replace(const std::string& name, std::string_view content) {
    TemporaryFile temporary(folder_ / name, name, files_);
    temporary.write(content);
    temporary.commit();
}

} // namespace cases
