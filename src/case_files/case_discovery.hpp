// Which cases a folder holds: every ".N.in" and ".N.out" by case number, the names of that form
// whose number is too large for a case, the temporary files that an interrupted generator left
// behind, and the names that look like case files but are not named as one. Shared by every program
// that walks a case folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cases {

struct DiscoveredCase {
    int case_number;
    bool has_input;
    bool has_answer;
};

struct CaseFolder {
    std::vector<DiscoveredCase> cases;  // ascending case number, each at least one of its files
    std::vector<std::string> leftovers; // temporary siblings of case files, sorted by name
    std::vector<std::string> oversized; // case file names whose number is too large, sorted
    std::vector<std::string> ignored;   // names that look like case files but are none, sorted
};

// Lists `folder` by name only; the files are neither opened nor judged. Throws Failure,
// "cannot list folder NAME: reason", if the folder cannot be listed.
CaseFolder discover_cases(const std::filesystem::path& folder);

} // namespace cases
