// export-package: checks a case folder as check-cases does and, if every case holds, writes it as
// a problem package for a judge's import: a new folder, or a zip archive.
#include "case_files/case_reader.hpp"
#include "case_files/package_layout.hpp"
#include "command_line/limit_options.hpp"
#include "command_line/program_shell.hpp"
#include "failure.hpp"
#include "generator/draw_source.hpp"
#include "grading/grader.hpp"
#include "output/signal_rollback.hpp"
#include "packaging/checked_cases.hpp"
#include "packaging/model_solution.hpp"
#include "packaging/model_timing.hpp"
#include "packaging/package_writer.hpp"
#include "packaging/submission_check.hpp"
#include "system/system_reason.hpp"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* usage =
    "Usage: export-package [--cases FOLDER] [--time-limit SECONDS] [--memory-limit MIB]\n"
    "                      [--title TEXT] [--statement FILE] [--sample N]...\n"
    "                      [--license LICENSE] [--rights-owner TEXT] [--author TEXT]\n"
    "                      [--source TEXT] [--uuid UUID] [--submission VERDICT=PATH]... [--]\n"
    "                      PACKAGE\n"
    "Checks every case of FOLDER (default: the current folder) as check-cases does and, if all\n"
    "hold, writes them as a problem package: the new folder PACKAGE, or a zip archive if its name\n"
    "ends in .zip. Its name without .zip is the problem's short name: lowercase letters and\n"
    "digits. Limits written into the package: 2 seconds and 256 MiB unless given.\n"
    "The package holds a statement (TEXT as its title, default \"Subset Sum Multiplicity\"; FILE\n"
    "as its LaTeX instead of the one written), an input validator, the model solution, the case\n"
    ".N.in/.N.out of each --sample N as a sample instead of a secret case, the metadata (LICENSE:\n"
    "unknown, public domain, cc0, cc by, cc by-sa, educational or permission; UUID: derived from\n"
    "the short name unless given) and each --submission: a .cpp or .py source, kept in\n"
    "submissions/VERDICT (accepted, wrong_answer, time_limit_exceeded, run_time_error) only if\n"
    "it earns that verdict on the package.\n"
    "Exit status: 0 if the package is written, 1 if any case fails, a temporary file is left or a\n"
    "submission does not earn its verdict (nothing is written), 2 on a usage error, a PACKAGE\n"
    "that exists, a folder or file that cannot be read, or a package or report that cannot be\n"
    "written.\n";

// failure_status keeps its default of 2, which is the status the usage text promises for usage
// errors and unreadable files.
constexpr cases::Program program{"export-package", usage, CASES_VERSION};

// What the command line asks for. run and take_problem_options fill it without reading the
// statement or the submissions, which stay paths here; export_package then loads their contents
// into settings, from which the package is built.
struct ExportRequest {
    std::filesystem::path cases_folder = ".";
    std::filesystem::path package;
    std::optional<std::filesystem::path> statement;
    std::vector<cases::SubmissionRequest> submissions;
    cases::PackageSettings settings;
};

std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    // Inserting an empty file sets the fail state of content, not of file, so an empty file gives
    // an empty string. A file that did not open has its own fail state set, and the test below
    // throws.
    content << file.rdbuf();
    if (!file) {
        throw cases::Failure("cannot read " + cases::display_path(path) + ": " +
                             cases::system_reason(errno));
    }
    return content.str();
}

// The package as a folder in a scratch space of its own, where the submissions are graded on
// exactly what is written; it goes with the scratch space.
bool submissions_earn_their_verdicts(const ExportRequest& request,
                                     const std::vector<cases::PackageFile>& files,
                                     cases::Report& report) {
    // Without submissions there is nothing to grade, so no scratch folder is made and isolation is
    // not probed.
    if (request.settings.submissions.empty()) {
        return true;
    }
    // The scratch folder is a local of this function and is declared before the package is written
    // into it, so it is cleaned up on return and also when writing or grading throws.
    const cases::ScratchFolder scratch(cases::default_scratch_parent(), "export-package");
    const std::filesystem::path package = scratch.path() / request.settings.short_name;
    // Written in folder form even if the user asked for a zip archive, because the submissions are
    // graded on the files in place. The contents are the same list that export_package writes at
    // the end.
    cases::write_package(package, cases::PackageForm::folder, files);
    const cases::IsolationSupport isolation = cases::probe_isolation();
    if (const std::string warning = cases::isolation_warning(isolation); !warning.empty()) {
        std::fprintf(stderr, "export-package: %s\n", warning.c_str());
    }
    // One runner serves every submission, and they are graded one after another.
    const auto runner = cases::make_posix_runner(isolation);
    bool all_earned = true;
    for (const cases::Submission& submission : request.settings.submissions) {
        const std::string name = submission.verdict_folder + "/" + submission.file_name;
        const cases::SubmissionGrade grade =
            cases::grade_submission(submission, request.settings, package, scratch.path(), *runner);
        report.line("submission " + name + ": " + grade.summary);
        // A submission that misses its verdict does not stop the loop, so one run reports on all
        // of them and names each that failed.
        if (!grade.earned) {
            std::fprintf(stderr, "export-package: nothing written: submission %s does not earn %s\n",
                         name.c_str(), submission.verdict_folder.c_str());
            all_earned = false;
        }
    }
    return all_earned;
}

// Does the work once the command line has been accepted, and returns the exit status. The steps go
// from reading the user's files to checking the cases, matching the samples, building the contents
// and grading the submissions. The requested package is written only after all of them succeed, so
// each earlier return or exception leaves nothing at that path.
int export_package(ExportRequest& request) {
    cases::PackageSettings& settings = request.settings;
    // The statement and the submissions are read before the cases are checked, so a file that
    // cannot be read ends the program before the long part of the work.
    if (request.statement) {
        settings.statement = read_whole_file(*request.statement);
    }
    for (const cases::SubmissionRequest& asked : request.submissions) {
        // Only the file name is kept, not its folder. take_problem_options has already refused two
        // submissions with the same verdict folder and file name, so the names cannot collide
        // inside the package.
        settings.submissions.push_back({asked.verdict_folder, asked.path.filename().string(),
                                        read_whole_file(asked.path)});
    }
    cases::PlatformFiles files;
    const auto draws = cases::make_default_draws();
    cases::StandardOutputReport report;
    const cases::CheckedFolder checked = cases::check_for_package(
        request.cases_folder, files, *draws, cases::checking_threads(), report);
    // A failed check is a result and not a failure of the program, hence status 1 rather than 2.
    if (checked.status != 0) {
        std::fprintf(stderr, "export-package: nothing written: not every case holds\n");
        return 1;
    }
    // Which case numbers exist is known only from the checked folder, so --sample is matched here
    // and not while the options are parsed. A number without a case ends with status 2, like other
    // wrong arguments.
    for (const int sample : settings.sample_cases) {
        if (std::none_of(checked.cases.begin(), checked.cases.end(),
                         [&](const cases::CaseTexts& texts) { return texts.case_number == sample; })) {
            std::fprintf(stderr, "export-package: --sample %d: the folder has no case %d\n", sample,
                         sample);
            return 2;
        }
    }
    // Built once and used twice: for the folder the submissions are graded on and for the package
    // itself. Building it again for the second use would lose the guarantee that both are the
    // same.
    const std::vector<cases::PackageFile> contents = cases::package_files(settings, checked.cases);
    if (!submissions_earn_their_verdicts(request, contents, report)) {
        return 1;
    }
    std::chrono::microseconds slowest{0};
    int slowest_case = 0;
    for (const cases::CaseTexts& texts : checked.cases) {
        // The comparison is >= so that a case measured at 0 microseconds still sets slowest_case;
        // with > it could stay 0. On a tie the later case wins: times of 5, 9 and 9 for cases 1, 2
        // and 3 name case 3.
        if (const auto spent = cases::model_cpu_time(texts.input); spent >= slowest) {
            slowest = spent;
            slowest_case = texts.case_number;
        }
    }
    // The form follows from the requested path, and this is the first write to that path.
    cases::write_package(request.package, cases::package_form(request.package), contents);
    report.line("wrote " + cases::display_path(request.package) + ": " +
                std::to_string(checked.cases.size()) + " cases (" +
                std::to_string(settings.sample_cases.size()) +
                (settings.sample_cases.size() == 1 ? " sample), " : " samples), ") +
                cases::seconds_value_text(settings.time_limit) + " s, " +
                std::to_string(settings.memory_limit_mib) + " MiB");
    char spent[32];
    // Converts whole microseconds to fractional milliseconds: 1234 microseconds become 1.234 and
    // print as "1.23".
    std::snprintf(spent, sizeof spent, "%.2f",
                  std::chrono::duration<double, std::milli>(slowest).count());
    // For information only. The contents were built before the model was timed, so the derived
    // limit does not alter the time limit in the package.
    report.line("a judge that derives the limit from the slowest accepted run would set " +
                std::to_string(cases::derived_time_limit(slowest).count()) +
                " s: the model solution's slowest case, " + std::to_string(slowest_case) +
                ", takes " + spent + " ms of its own work, times " +
                std::to_string(cases::derived_time_multiplier));
    return 0;
}

// The options that describe the problem, or the text of the usage error.
std::optional<std::string> take_problem_options(const cases::ScannedCommandLine& scanned,
                                                ExportRequest& request) {
    cases::PackageMetadata& metadata = request.settings.metadata;
    // Set before the options are read, so that --title replaces the default and its absence keeps
    // it.
    metadata.title = cases::default_package_title;
    // Pairs each option with the field it fills, so that one loop applies the same text rule to
    // all five. The pointers lead into request, which outlives them.
    const std::pair<const char*, std::string*> texts[] = {{"--title", &metadata.title},
                                                          {"--license", &metadata.license},
                                                          {"--rights-owner", &metadata.rights_owner},
                                                          {"--author", &metadata.author},
                                                          {"--source", &metadata.source}};
    for (const auto& [option, value] : texts) {
        // An option that was not given leaves its field as it was.
        if (const auto given = scanned.values.find(option); given != scanned.values.end()) {
            if (given->second.empty() || !cases::is_plain_text(given->second)) {
                return std::string(option) + " takes UTF-8 text on one line, not empty";
            }
            *value = given->second;
        }
    }
    // Tested after the loop because it looks at the metadata as a whole, with all the text options
    // already in place.
    if (const auto refused = cases::license_refusal(metadata)) {
        return refused;
    }
    // Depends on the short name, so run must set that before it calls this function. A given
    // --uuid then replaces the derived one.
    metadata.uuid = cases::problem_uuid(request.settings.short_name);
    if (const auto given = scanned.values.find("--uuid"); given != scanned.values.end()) {
        const auto uuid = cases::normalized_uuid(given->second);
        if (!uuid) {
            return "--uuid takes a uuid, 8-4-4-4-12 hexadecimal digits, not " + given->second;
        }
        // The normalized form is stored, not the text as typed.
        metadata.uuid = *uuid;
    }
    if (const auto given = scanned.values.find("--statement"); given != scanned.values.end()) {
        request.statement = given->second;
    }
    // Walks the options as given rather than looking them up by name, because --sample and
    // --submission may both be repeated.
    for (const auto& [option, value] : scanned.given) {
        if (option == "--sample") {
            const auto number = cases::parse_count(value, 1, cases::max_case_number);
            if (!number) {
                return "--sample takes a case number N of the folder's .N.in, not " + value;
            }
            auto& samples = request.settings.sample_cases;
            // A repeated number is dropped without an error: --sample 3 --sample 3 makes one
            // sample, and the final report counts one.
            if (std::find(samples.begin(), samples.end(), static_cast<int>(*number)) ==
                samples.end()) {
                samples.push_back(static_cast<int>(*number));
            }
        } else if (option == "--submission") {
            cases::SubmissionRequest submission;
            // Fills submission from VERDICT=PATH, or returns the text that explains why it cannot.
            if (const auto refused = cases::submission_refusal(value, submission)) {
                return refused;
            }
            // Two submissions clash if both the verdict folder and the file name match.
            // accepted=a/x.cpp and accepted=b/x.cpp clash, since the package drops the folders a
            // and b; accepted=x.cpp and wrong_answer=x.cpp do not.
            const bool clash = std::any_of(
                request.submissions.begin(), request.submissions.end(),
                [&](const cases::SubmissionRequest& other) {
                    return other.verdict_folder == submission.verdict_folder &&
                           other.path.filename() == submission.path.filename();
                });
            // The model solution has its own place in the accepted folder, so a submission may not
            // take its name there.
            if (clash || (submission.verdict_folder == "accepted" &&
                          submission.path.filename() == cases::model_solution_name)) {
                return "--submission " + value + ": submissions/" + submission.verdict_folder +
                       " holds a " + submission.path.filename().string() + " already";
            }
            request.submissions.push_back(submission);
        }
    }
    return std::nullopt;
}

// Turns the command line into an ExportRequest and returns the exit status. The order matters: the
// short name must be known before take_problem_options derives the uuid from it, and the target
// path is examined before export_package starts.
int run(const std::vector<std::string>& words) {
    constexpr std::string_view valued[] = {
        "--cases",  "--time-limit", "--memory-limit", "--title",  "--statement",  "--sample",
        "--license", "--rights-owner", "--author",    "--source", "--uuid",       "--submission"};
    const cases::ScannedCommandLine scanned = cases::scan_command_line(words, valued, {});
    // Comes before the error test, so a request for help is answered even if the scan also
    // recorded an error.
    if (const auto answered = cases::answer_help_or_version(program, scanned)) {
        return *answered;
    }
    if (scanned.error) {
        return cases::usage_error(program, *scanned.error);
    }
    ExportRequest request;
    if (const auto refused = cases::take_limits(scanned, request.settings)) {
        return cases::usage_error(program, *refused);
    }
    if (const auto folder = scanned.values.find("--cases"); folder != scanned.values.end()) {
        request.cases_folder = folder->second;
    }
    if (scanned.operands.empty()) {
        return cases::usage_error(program, "no PACKAGE given");
    }
    if (scanned.operands.size() > 1) {
        return cases::usage_error(program, "more than one PACKAGE given");
    }
    request.package = scanned.operands.front();
    request.settings.short_name = cases::package_short_name(request.package);
    // The short name also names the folder in the scratch space and seeds the uuid, so it has to
    // pass this test before either is made.
    if (!cases::is_short_name(request.settings.short_name)) {
        return cases::usage_error(program,
                                  "the package's name without .zip is the problem's short name, "
                                  "which takes lowercase letters and digits only, not \"" +
                                      request.settings.short_name + "\"");
    }
    if (const auto refused = take_problem_options(scanned, request)) {
        return cases::usage_error(program, *refused);
    }
    // An existing package is not overwritten; the name is tested here so that the user learns of
    // it before the cases are checked.
    if (cases::name_taken(request.package)) {
        std::fprintf(stderr, "export-package: %s exists: nothing was written\n",
                     cases::display_path(request.package).c_str());
        return 2;
    }
    // Found before the check, which can take a while, rather than after it.
    const std::filesystem::path parent =
        request.package.has_parent_path() ? request.package.parent_path() : ".";
    // Taking an error_code keeps is_directory from throwing. For a bare name such as sum.zip the
    // parent is ".", and for out/sum.zip it is "out".
    std::error_code error;
    if (!std::filesystem::is_directory(parent, error)) {
        std::fprintf(stderr, "export-package: cannot write %s: %s\n",
                     cases::display_path(request.package).c_str(),
                     (error ? error : std::make_error_code(std::errc::not_a_directory))
                         .message()
                         .c_str());
        return 2;
    }
    return export_package(request);
}

} // namespace

// The arguments are read inside the body, so a Failure from reading them is reported like any
// other. The file size signal is dealt with first, before anything is written.
int main(int argc, char** argv) {
    return cases::run_program(program, [&] {
        cases::ignore_file_size_signal();
        return run(cases::program_arguments(argc, argv));
    });
}
