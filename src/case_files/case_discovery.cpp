/*
 * Sorts the names in a folder into cases, oversized names, leftover temporaries and near misses in
 * one pass, where the first matching test wins and unrelated names are dropped. Both files of a
 * case meet in a map keyed by number, which also puts the cases in numeric order. A listing error
 * throws Failure instead of returning a partial result.
 */
#include "case_files/case_discovery.hpp"

#include "case_files/case_format.hpp"
#include "case_files/temporary_name.hpp"
#include "failure.hpp"

#include <algorithm>
#include <map>
#include <system_error>

namespace cases {

CaseFolder discover_cases(const std::filesystem::path& folder) {
    const auto fail = [&folder](const std::error_code& error) {
        throw Failure("cannot list folder " + display_path(folder) + ": " + error.message());
    };
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    if (error) {
        fail(error);
    }
    std::map<int, DiscoveredCase> by_number;
    CaseFolder found;
    for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = display_path(entry->path().filename());
        if (const auto case_file = parse_case_file_name(name)) {
            // try_emplace leaves an existing entry alone, so the second file of a case only sets
            // its own flag.
            DiscoveredCase& discovered =
                by_number
                    .try_emplace(case_file->case_number,
                                 DiscoveredCase{case_file->case_number, false, false})
                    .first->second;
            (case_file->kind == CaseFileKind::input ? discovered.has_input
                                                    : discovered.has_answer) = true;
        } else if (is_oversized_case_file_name(name)) {
            found.oversized.push_back(name);
        } else if (const auto target = temporary_sibling_target(name);
                   target &&
                   (parse_case_file_name(*target) || is_oversized_case_file_name(*target))) {
            // A temporary name counts only if the name it stands for is itself a case file's,
            // oversized or not.
            found.leftovers.push_back(name);
        } else if (looks_like_case_file_name(name)) {
            found.ignored.push_back(name);
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops as if
    // finished and only this check tells the difference.
    if (error) {
        fail(error);
    }
    for (const auto& [number, discovered] : by_number) {
        found.cases.push_back(discovered);
    }
    // Directory order is unspecified; sorting makes the lists repeatable.
    std::sort(found.leftovers.begin(), found.leftovers.end());
    std::sort(found.oversized.begin(), found.oversized.end());
    std::sort(found.ignored.begin(), found.ignored.end());
    return found;
}

} // namespace cases
