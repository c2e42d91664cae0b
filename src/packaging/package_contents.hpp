// What a problem package holds, as file paths and bytes: problem.yaml, .timelimit, the
// statement, the input validator, the submissions and the cases under data/sample and
// data/secret, every file in the format's text form. Pure, so that both the folder and the zip
// are built from one list and tested without files.
#pragma once

#include "command_line/limit_options.hpp"
#include "packaging/package_metadata.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

struct PackageFile {
    std::string path; // relative, with '/' between its parts: "data/secret/01.in"
    std::string content;
    bool is_folder = false; // a folder entry, listed before what it holds
};

// A setter's solution, put where a judge expects its verdict.
struct Submission {
    std::string verdict_folder; // "accepted", "wrong_answer", ...
    std::string file_name;      // as given, a name the format allows
    std::string source;
};

struct PackageSettings : LimitOptions {
    std::string short_name;
    PackageMetadata metadata;            // the title, the uuid and the rights
    std::optional<std::string> statement; // the setter's own LaTeX, replacing the one written
    std::vector<int> sample_cases;        // case numbers put in data/sample instead of data/secret
    std::vector<Submission> submissions;  // besides the model solution
};

struct CaseTexts {
    int case_number;
    std::string input;  // the case files' bytes, as checked
    std::string answer;
};

// The model solution's name in submissions/accepted/.
inline constexpr std::string_view model_solution_name = "solve_case.cpp";

// `text` with LF line ends, one space between the tokens of a line, no blank at either end of a
// line, and a final line end: the same tokens in the same lines, which is all a judge compares.
std::string judge_text(std::string_view text);

// Every entry of the package, in the order the archive holds them: problem.yaml, .timelimit, the
// statement, the input validator, the submissions (the model solution first), then the sample
// cases and the secret ones, each folder listed before what it holds and the cases in ascending
// case number. `cases` is ascending and holds every number of `sample_cases`.
std::vector<PackageFile> package_files(const PackageSettings& settings,
                                       const std::vector<CaseTexts>& cases);

} // namespace cases
