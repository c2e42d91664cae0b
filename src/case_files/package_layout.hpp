// The layout of a problem package as judges import it: the problem's short name, where its test
// data lies (data/secret/NAME.in with NAME.ans) and how its cases are named, so that their
// lexicographic order, which judges run them in, is their case order.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

inline constexpr std::string_view package_data_folder = "data/secret";
// The cases shown to teams, run before the secret ones.
inline constexpr std::string_view package_sample_folder = "data/sample";
inline constexpr std::string_view package_input_suffix = ".in";
inline constexpr std::string_view package_answer_suffix = ".ans";

// Lowercase letters and digits only, and at least one of them, as the format requires.
bool is_short_name(std::string_view name);

// A file name the format allows: a letter or digit, then letters, digits, '_', '.' and '-'.
bool is_package_file_name(std::string_view name);

// The names of the cases in `numbers` (ascending), zero-padded to the widest: 1, 16, 30 give
// "01", "16", "30".
std::vector<std::string> package_case_names(const std::vector<int>& numbers);

// Whether `path` is a file named as a zipped package, "NAME.zip": what the programs that read a
// package cannot open, and the advice they give instead, "PATH is a zip archive: ...".
bool is_zipped_package(const std::filesystem::path& path);
std::string zipped_package_advice(const std::filesystem::path& path);

// Whether `folder` has the data folder of a package.
bool is_package_folder(const std::filesystem::path& folder);

struct PackageCase {
    std::string_view data_folder; // package_sample_folder or package_data_folder
    std::string name;             // NAME of data_folder/NAME.in with NAME.ans
};

// Every case of the package `folder` in the order judges run them: those of data/sample, if it
// exists, then those of data/secret, each in lexicographic order of NAME; files whose names the
// format does not allow (".3.in", for one) are no case of a package. Throws Failure if a data
// folder cannot be listed or holds an input without its answer or an answer without its input,
// or if data/secret holds no case.
std::vector<PackageCase> discover_package_cases(const std::filesystem::path& folder);

} // namespace cases
