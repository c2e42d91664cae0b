// The check of a case folder that an export starts with: check-cases' own check and report, with
// every case file's bytes kept as the check read them, so that the package holds exactly what
// was verified even if the folder changes afterwards.
#pragma once

#include "case_files/case_reader.hpp"
#include "checking/folder_check.hpp"
#include "generator/draw_source.hpp"
#include "packaging/package_contents.hpp"

#include <filesystem>
#include <vector>

namespace cases {

struct CheckedFolder {
    int status = 1;              // check_folder's: 0 when every case holds and nothing is left
    std::vector<CaseTexts> cases; // ascending case number; complete only when status is 0
};

// Throws as check_folder does.
CheckedFolder check_for_package(const std::filesystem::path& folder, CaseFileSource& files,
                                DrawSource& draws, unsigned threads, Report& report);

} // namespace cases
