/*
 * Replaces a file in a folder by writing a temporary one and renaming it over the target.
 */
#include "case_output.hpp"

#include "temporary_file.hpp"

namespace cases {

std::filesystem::path temporary_sibling(const std::filesystem::path& target, unsigned long process,
                                        unsigned attempt) {
    // The suffix is added to the whole path, so the sibling lies in the target's folder: ".16.in"
    // gives ".16.in.812.0.tmp" for process 812, try 0.
    std::filesystem::path sibling = target;
    sibling += "." + std::to_string(process) + "." + std::to_string(attempt) + ".tmp";
    return sibling;
}

FolderOutput::FolderOutput(std::filesystem::path folder) : folder_(std::move(folder)) {}

void FolderOutput::replace(const std::string& name, std::string_view content) {
    const std::filesystem::path target = folder_ / name;
    TemporaryFile temporary(target, name);
    temporary.write_all(content);
    temporary.close();
    temporary.rename_to(target);
}

} // namespace cases
