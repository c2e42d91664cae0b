// What a problem package holds, as file paths and bytes: problem.yaml, .timelimit and the cases
// under data/secret, every file in the format's text form. Pure, so that both the folder and the
// zip are built from one list and tested without files.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

struct PackageFile {
    std::string path; // relative, with '/' between its parts: "data/secret/01.in"
    std::string content;
    bool is_folder = false; // a folder entry, listed before what it holds
};

struct PackageSettings {
    std::string short_name;
    std::chrono::microseconds time_limit = std::chrono::seconds(2);
    std::uint64_t memory_limit_mib = 256;
};

struct CaseTexts {
    int case_number;
    std::string input;  // the case files' bytes, as checked
    std::string answer;
};

// `text` with LF line ends, one space between the tokens of a line, no blank at either end of a
// line, and a final line end: the same tokens in the same lines, which is all a judge compares.
std::string judge_text(std::string_view text);

// Every entry of the package, in the order the archive holds them: problem.yaml, .timelimit, the
// folders, then each case's .in and .ans in ascending case number. `cases` is ascending.
std::vector<PackageFile> package_files(const PackageSettings& settings,
                                       const std::vector<CaseTexts>& cases);

} // namespace cases
