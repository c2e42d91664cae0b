// check-cases: verifies a folder of cases before it is uploaded to a judge, with a tally of its
// own, and says whether the generated inputs are the generator's.
#include "case_files/case_reader.hpp"
#include "case_files/package_layout.hpp"
#include "checking/block_reuse.hpp"
#include "checking/folder_check.hpp"
#include "command_line/program_shell.hpp"
#include "failure.hpp"
#include "generator/draw_source.hpp"
#include "output/signal_rollback.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The option, the default folder and the exit statuses told here are not derived from the code, so
// a change in run has to be made here too.
constexpr const char* usage =
    "Usage: check-cases [--cases FOLDER] [--] [FOLDER]\n"
    "Checks every case .N.in/.N.out in FOLDER (default: the current folder): the format of both\n"
    "files, the answer recomputed independently, cases 16 to 30 present, no temporary file left\n"
    "behind; and says whether the inputs 16 to 30 are the generator's own. In a package FOLDER\n"
    "(one export-package wrote), every NAME.in/NAME.ans of data/sample and data/secret, NAME\n"
    "being the case number, in the same way and in the package's text form.\n"
    "Exit status: 0 if every case holds, 1 if any fails, 2 on a usage error, a folder that cannot\n"
    "be read, or a report that cannot be written.\n";

constexpr cases::Program program{"check-cases", usage, CASES_VERSION};

// Turns the words of the command line into one folder, has it checked, and returns the exit
// status. Mistakes in the words are answered through usage_error, while a zipped package is thrown
// as a Failure.
int run(const std::vector<std::string>& words) {
    constexpr std::string_view valued[] = {"--cases"};
    const cases::ScannedCommandLine scanned = cases::scan_command_line(words, valued, {});
    // Comes before the look at scanned.error, so a request answered here takes precedence over a
    // scanning error.
    if (const auto answered = cases::answer_help_or_version(program, scanned)) {
        return *answered;
    }
    if (scanned.error) {
        return cases::usage_error(program, *scanned.error);
    }
    const auto given = scanned.values.find("--cases");
    // The option and the operand name the same thing, so they are counted together: "--cases A B"
    // makes 1 + 1 = 2 and is refused, even if both name one folder.
    if (scanned.operands.size() + (given != scanned.values.end() ? 1 : 0) > 1) {
        return cases::usage_error(program, "more than one folder given");
    }
    // The option is looked at first, then the operand; with neither, the current folder is
    // checked. The count above guarantees that no second name is silently dropped.
    const std::filesystem::path folder =
        given != scanned.values.end() ? cases::argument_path(given->second)
        : scanned.operands.empty()    ? std::filesystem::path(".")
                                      : cases::argument_path(scanned.operands.front());
    // Tested before the check begins, so that the user is told to unzip the file.
    if (cases::is_zipped_package(folder)) {
        throw cases::Failure(cases::zipped_package_advice(folder));
    }
    cases::PlatformFiles files;
    const auto draws = cases::make_default_draws();
    cases::StandardOutputReport report;
    return cases::check_folder(folder, files, *draws, cases::checking_threads(), report);
}

} // namespace

int main(int argc, char** argv) {
    return cases::run_program(program, [&] {
        // Both settings are made before run, so they are in place before the check starts its
        // work.
        cases::ignore_file_size_signal();
        // Where the library keeps no freed blocks, the check is only slower.
        cases::keep_freed_blocks();
        return run(cases::program_arguments(argc, argv));
    });
}
