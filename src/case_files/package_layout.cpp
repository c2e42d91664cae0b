/*
 * Tests names against the rules of a package, builds padded case names, and finds the cases in a
 * package's data folders. discover_package_cases calls data_folder_cases first for the sample
 * folder, which may be missing, then for the secret one, which may not. Each listing is gathered
 * into a sorted map that pairs inputs with answers before names are handed back. No state is kept
 * between calls, so a later call lists the folders again.
 */
#include "case_files/package_layout.hpp"

#include "failure.hpp"

#include <algorithm>
#include <map>
#include <system_error>

namespace cases {

bool is_short_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

bool is_package_file_name(std::string_view name) {
    const auto alphanumeric = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // The test for an empty name comes first because front() is undefined on one.
    return !name.empty() && name.size() <= 255 && alphanumeric(name.front()) &&
           std::all_of(name.begin(), name.end(), [&](char c) {
               return alphanumeric(c) || c == '_' || c == '.' || c == '-';
           });
}

std::vector<std::string> package_case_names(const std::vector<int>& numbers) {
    // The numbers ascend, so the last one is the widest: 7 and 100 give a width of 3, and 7
    // becomes "007". Unpadded, "100" would sort before "7".
    const std::size_t width = numbers.empty() ? 0 : std::to_string(numbers.back()).size();
    std::vector<std::string> names;
    for (const int number : numbers) {
        const std::string digits = std::to_string(number);
        // The min keeps the unsigned subtraction from wrapping if a number is longer than the last
        // one; it is then left unpadded.
        names.push_back(std::string(width - std::min(width, digits.size()), '0') + digits);
    }
    return names;
}

bool is_zipped_package(const std::filesystem::path& path) {
    std::error_code ignored;
    const std::string name = display_path(path.filename());
    // A bare ".zip" has no NAME and is refused. A folder named "x.zip" fails the regular-file
    // test, and a path that cannot be examined counts as no.
    return name.size() > 4 && name.ends_with(".zip") &&
           std::filesystem::is_regular_file(path, ignored);
}

std::string zipped_package_advice(const std::filesystem::path& path) {
    const std::string shown = display_path(path);
    // Cuts four characters unchecked, so the path must already have passed is_zipped_package:
    // "sums.zip" gives "sums".
    const std::string folder = shown.substr(0, shown.size() - 4);
    return shown + " is a zip archive, which is read as a folder only: unzip it (unzip -d " +
           folder + " " + shown + ") and name the folder, or export the package as a folder "
           "(export-package --cases FOLDER " + folder + ")";
}

bool is_package_folder(const std::filesystem::path& folder) {
    std::error_code ignored;
    return std::filesystem::is_directory(folder / package_data_folder, ignored);
}

namespace {

// The names of the cases of one data folder, sorted; none if the folder is missing and may be.
std::vector<std::string> data_folder_cases(const std::filesystem::path& data, bool may_be_missing) {
    const auto fail = [&data](const std::error_code& error) {
        throw Failure("cannot list folder " + display_path(data) + ": " + error.message());
    };
    std::error_code error;
    std::filesystem::directory_iterator entry(data, error);
    // Only absence is forgiven, and only when the caller allows it; a folder that exists but
    // cannot be opened still fails below.
    if (error == std::errc::no_such_file_or_directory && may_be_missing) {
        return {};
    }
    if (error) {
        fail(error);
    }
    struct Files {
        bool input = false;
        bool answer = false;
    };
    std::map<std::string, Files> by_name; // ordered as judges run them
    // A failed increment turns the iterator into the end one, so the loop just stops. The check of
    // the error after it keeps a partial listing from passing as a whole one.
    for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = display_path(entry->path().filename());
        if (!is_package_file_name(name)) {
            continue;
        }
        for (const auto& [suffix, has] : {std::pair{package_input_suffix, &Files::input},
                                          std::pair{package_answer_suffix, &Files::answer}}) {
            if (name.size() > suffix.size() && name.ends_with(suffix)) {
                // "01.in" sets the input flag of "01" and "01.ans" its answer flag; the first of
                // them to be met creates the entry with both flags false.
                by_name[name.substr(0, name.size() - suffix.size())].*has = true;
            }
        }
    }
    if (error) {
        fail(error);
    }
    std::vector<std::string> names;
    for (const auto& [name, files] : by_name) {
        // An entry exists only once one of its flags is set, so unequal flags mean that exactly
        // one file of the pair is there.
        if (files.input != files.answer) {
            const std::string present(files.input ? package_input_suffix : package_answer_suffix);
            const std::string absent(files.input ? package_answer_suffix : package_input_suffix);
            throw Failure("folder " + display_path(data) + ": case " + name + " has " + name +
                          present + " but no " + name + absent);
        }
        names.push_back(name);
    }
    return names;
}

} // namespace

std::vector<PackageCase> discover_package_cases(const std::filesystem::path& folder) {
    std::vector<PackageCase> cases;
    for (const std::string& name : data_folder_cases(folder / package_sample_folder, true)) {
        // The stored view points at a constant that lives as long as the program, so it outlasts
        // this function.
        cases.push_back({package_sample_folder, name});
    }
    const std::vector<std::string> secret = data_folder_cases(folder / package_data_folder, false);
    if (secret.empty()) {
        throw Failure("folder " + display_path(folder / package_data_folder) +
                      " holds no cases (no NAME" + std::string(package_input_suffix) +
                      " with its NAME" + std::string(package_answer_suffix) + ")");
    }
    for (const std::string& name : secret) {
        cases.push_back({package_data_folder, name});
    }
    return cases;
}

} // namespace cases
