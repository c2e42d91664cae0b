#include "output/case_output.hpp"

#include "output/temporary_file.hpp"

namespace cases {

FolderOutput::FolderOutput(std::filesystem::path folder) : folder_(std::move(folder)) {}

void FolderOutput::replace(const std::string& name, std::string_view content) {
    const std::filesystem::path target = folder_ / name;
    TemporaryFile temporary(target, name);
    temporary.write_all(content);
    temporary.close();
    temporary.rename_to(target);
}

} // namespace cases
