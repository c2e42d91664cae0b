/*
 * Checks a package by dressing it up as a case folder. check_package maps each case number to its
 * place in the package and gives check_cases a PackageFiles source, which answers a request for a
 * case file with the matching package file, turned into the case files' form by
 * case_form_of_package_text. The verdicts come back naming case files, so those names are put back
 * into package terms before they are reported. The map of places is shared by reference, so it
 * must be complete before the check starts.
 */
#include "checking/package_check.hpp"

#include "case_files/case_format.hpp"
#include "case_files/package_layout.hpp"
#include "checking/case_check.hpp"
#include "checking/provenance.hpp"
#include "failure.hpp"

#include <algorithm>
#include <charconv>
#include <map>

namespace cases {

namespace {

// Where each case number's files lie in the package, and what they are called there.
struct PackagePlace {
    // Has no suffix, so that one stem serves both the input and the answer.
    std::filesystem::path stem; // folder / "data/secret/16", without its suffix
    std::string shown;          // "data/secret/16"
};

// The case files' names, ".16.in", read as the package's files in their text form.
class PackageFiles final : public CaseFileSource {
public:
    // Keeps references only: the file source and the map must outlive this object.
    PackageFiles(CaseFileSource& files, const std::map<int, PackagePlace>& places)
        : files_(files), places_(places) {}

    // Only the last component of `path` is used; the folder in front of it plays no part, because
    // the place decides where the file lies.
    std::string load(const std::filesystem::path& path, std::string_view name,
                     std::size_t size_limit) override {
        const auto case_file = parse_case_file_name(display_path(path.filename()));
        // A name that cannot be parsed and a number with no place both end up as end(), so one
        // test refuses both.
        const auto place = case_file ? places_.find(case_file->case_number) : places_.end();
        if (place == places_.end()) {
            throw Failure(std::string(name) + ": no such file in the package");
        }
        const bool input = case_file->kind == CaseFileKind::input;
        std::filesystem::path file = place->second.stem;
        // += appends to the last path component as it stands, where / would begin a new one.
        file += input ? package_input_suffix : package_answer_suffix;
        // The text form ends in a line feed where the case files end in a space: as long.
        const std::string text = files_.load(file, name, size_limit);
        return case_form_of_package_text(name, text);
    }

private:
    CaseFileSource& files_;
    const std::map<int, PackagePlace>& places_;
};

// The case number a package case is named by: its decimal digits, zero-padded or not.
std::optional<int> number_of(std::string_view name) {
    int number = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), number);
    // from_chars stops at the first character that is no digit, so the end pointer must be
    // compared too: "16a" is refused, while "16" and "016" both give 16. A number too large for
    // int comes back as an error, and "0" falls below 1.
    if (name.empty() || parsed.ec != std::errc() || parsed.ptr != name.data() + name.size() ||
        number < 1 || name.front() == '+' || name.front() == '-') {
        return std::nullopt;
    }
    return number;
}

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would match at every position and the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

// One pass checks and translates together. "3\n1 2 3\n" becomes "3", line_end, "1 2 3" and a
// single space: the first feed turns into line_end alone, a later one into a space and line_end,
// and the last one of the text into just the space, or into nothing if its line is empty.
std::string case_form_of_package_text(std::string_view name, std::string_view text) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    // Throws every time, so nothing after a call to it runs. It captures `line` and `line_start`
    // by reference and so reports the position reached; columns count bytes from 1.
    const auto fail = [&](std::size_t at, const std::string& what) {
        throw Failure(std::string(name) + ": line " + std::to_string(line) + ", column " +
                      std::to_string(at - line_start + 1) + ": " + what +
                      " (a package's text has one space between tokens, LF line ends and a "
                      "final line feed)");
    };
    std::string result;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const bool line_first = at == line_start;
        if (c == '\r' || c == '\t' || c == '\v' || c == '\f') {
            fail(at, c == '\r' ? "a CR" : "a tab or page break");
        }
        // line_first is tested first, which keeps text[at - 1] from being read at position 0.
        if (c == ' ' && (line_first || text[at - 1] == ' ')) {
            fail(at, line_first ? "a space at the start of the line" : "two spaces");
        }
        if (c == '\n') {
            if (!line_first && text[at - 1] == ' ') {
                // at - 1 makes the column that of the space, not of the line feed after it.
                fail(at - 1, "a space at the end of the line");
            }
            // The first line's number ends it; every number after it is followed by a space.
            result += line == 1 ? std::string(line_end)
                                : (at + 1 == text.size() ? std::string(line_first ? "" : " ")
                                                         : " " + std::string(line_end));
            // Moved on only now, since the choice of line ending above still needs the number of
            // the line just ended.
            ++line;
            line_start = at + 1;
            continue;
        }
        result += c;
    }
    if (text.empty() || text.back() != '\n') {
        fail(text.size(), "no final line feed");
    }
    return result;
}

// Returns 0 only if every case found has a number of its own and every verdict is verified,
// otherwise 1. Cases that cannot be numbered are reported first and left out of the check.
int check_package(const std::filesystem::path& package, CaseFileSource& files, DrawSource& draws,
                  unsigned threads, Report& report) {
    std::map<int, PackagePlace> places;
    // Skipped cases get no verdict, so the count of verified ones cannot show them; this flag
    // carries them to the exit status.
    bool named = true;
    for (const PackageCase& found : discover_package_cases(package)) {
        const std::string shown = std::string(found.data_folder) + "/" + found.name;
        const auto number = number_of(found.name);
        if (!number || *number > max_case_number) {
            report.line("case " + shown + ": not named by a case number, as export-package names "
                                          "the cases, so no case rules hold for it");
            named = false;
            continue;
        }
        // The first case found keeps the number. Twins arise from the same name in both data
        // folders, or from "16" beside "016".
        if (const auto twin = places.find(*number); twin != places.end()) {
            report.line("case " + shown + ": the case number of " + twin->second.shown +
                        " too, so one of them is no case of the folder it was exported from");
            named = false;
            continue;
        }
        places[*number] = {package / found.data_folder / found.name, shown};
    }
    // Named as export-package would name a generated case that is missing.
    const std::size_t width =
        places.empty() ? 2 : std::to_string(places.rbegin()->first).size();
    // A number without a place is padded to the width of the largest one present: with cases up to
    // 30, a missing 7 is shown as "07". The min keeps the unsigned subtraction from wrapping when
    // the number has more digits than that width.
    const auto shown_of = [&](int number) {
        if (const auto place = places.find(number); place != places.end()) {
            return place->second.shown;
        }
        const std::string digits = std::to_string(number);
        return std::string(package_data_folder) + "/" +
               std::string(width - std::min(width, digits.size()), '0') + digits;
    };
    CaseFolder found;
    for (const auto& [number, place] : places) {
        found.cases.push_back({number, true, true});
    }
    // `places` must not change from here on, as package_files looks its cases up in it.
    PackageFiles package_files(files, places);
    const FolderVerdicts checked = check_cases(package_files, package, found, draws, threads);
    for (const CaseVerdict& verdict : checked.cases) {
        std::string description = verdict.description;
        const std::string shown = shown_of(verdict.case_number);
        // The description speaks of the case file's name, which does not exist in the package; the
        // reader needs the name of the file that was really read.
        replace_all(description, input_file_name(verdict.case_number),
                    shown + std::string(package_input_suffix));
        replace_all(description, answer_file_name(verdict.case_number),
                    shown + std::string(package_answer_suffix));
        report.line("case " + shown + ": " + description);
    }
    report.line(provenance_line(checked.differing_inputs));
    const auto verified = std::count_if(checked.cases.begin(), checked.cases.end(),
                                        [](const CaseVerdict& verdict) { return verdict.verified; });
    report.line(std::to_string(verified) + " of " + std::to_string(checked.cases.size()) +
                " cases verified");
    // count_if gives a signed count, hence the cast of the size. With every verdict verified but
    // one case misnamed, the result is still 1.
    return named && verified == static_cast<std::ptrdiff_t>(checked.cases.size()) ? 0 : 1;
}

} // namespace cases
