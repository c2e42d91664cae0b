#include "checking/folder_check.hpp"

#include "case_files/case_discovery.hpp"
#include "case_files/package_layout.hpp"
#include "checking/case_check.hpp"
#include "checking/package_check.hpp"
#include "checking/provenance.hpp"
#include "failure.hpp"
#include "output/standard_output.hpp"
#include "system/usable_cpus.hpp"

#include <algorithm>
#include <system_error>

namespace cases {

void StandardOutputReport::line(const std::string& text) {
    write_report_line(text);
}

// Each thread keeps a tally of some 0.6 MB: eight of them check the fifteen generated cases in
// two rounds, within 8 MB in all.
unsigned checking_threads() {
    return std::clamp(usable_cpus(), 1U, 8U);
}

int check_folder(const std::filesystem::path& folder, CaseFileSource& files, DrawSource& draws,
                 unsigned threads, Report& report) {
    if (is_package_folder(folder)) {
        return check_package(folder, files, draws, threads, report);
    }
    const CaseFolder found = discover_cases(folder);
    // A folder that can be listed but not entered would fail every file for the same reason.
    std::error_code error;
    const bool enterable = std::filesystem::exists(folder / ".", error);
    if (error || !enterable) {
        throw Failure("cannot enter folder " + display_path(folder) + ": " + error.message());
    }
    // Meant as case files, it seems, but not named as one: said, so that they are not missed.
    const auto report_ignored = [&] {
        for (const std::string& name : found.ignored) {
            report.line("ignored " + name +
                        ": not a case file name (case files are named .N.in and .N.out)");
        }
    };
    // Files that fail the folder whatever its cases say.
    const auto report_strays = [&] {
        for (const std::string& name : found.oversized) {
            report.line(name + ": the case number is larger than " +
                        std::to_string(max_case_number) + ", so no case can be numbered so");
        }
        for (const std::string& leftover : found.leftovers) {
            report.line("leftover " + leftover +
                        ": a temporary file of an interrupted gen-cases, not to be uploaded");
        }
    };
    const bool strays = !found.oversized.empty() || !found.leftovers.empty();
    if (found.cases.empty()) {
        report.line("no case files in " + display_path(folder) +
                    ": gen-cases writes them into the folder it runs in");
        report_ignored();
        report_strays();
        return 1;
    }
    const FolderVerdicts checked = check_cases(files, folder, found, draws, threads);
    const std::vector<CaseVerdict>& verdicts = checked.cases;
    for (const CaseVerdict& verdict : verdicts) {
        report.line("case " + std::to_string(verdict.case_number) + ": " + verdict.description);
    }
    report_ignored();
    report_strays();
    report.line(provenance_line(checked.differing_inputs));
    const auto verified =
        std::count_if(verdicts.begin(), verdicts.end(),
                      [](const CaseVerdict& verdict) { return verdict.verified; });
    report.line(std::to_string(verified) + " of " + std::to_string(verdicts.size()) +
                " cases verified");
    return verified == static_cast<std::ptrdiff_t>(verdicts.size()) && !strays ? 0 : 1;
}

} // namespace cases
