// export-package: checks a case folder as check-cases does and, if every case holds, writes it as
// a problem package for a judge's import: a new folder, or a zip archive.
#include <cstdio>

#ifdef _WIN32

int main() {
    std::fputs("export-package: exporting is not available on Windows\n", stderr);
    return 2;
}

#else

#include "case_files/case_reader.hpp"
#include "case_files/package_layout.hpp"
#include "command_line/limit_options.hpp"
#include "command_line/program_shell.hpp"
#include "failure.hpp"
#include "generator/draw_source.hpp"
#include "output/signal_rollback.hpp"
#include "output/standard_output.hpp"
#include "packaging/checked_cases.hpp"
#include "packaging/package_writer.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage =
    "Usage: export-package [--cases FOLDER] [--time-limit SECONDS] [--memory-limit MIB] [--]\n"
    "                      PACKAGE\n"
    "Checks every case of FOLDER (default: the current folder) as check-cases does and, if all\n"
    "hold, writes them as a problem package: the new folder PACKAGE, or a zip archive if its name\n"
    "ends in .zip. Its name without .zip is the problem's short name: lowercase letters and\n"
    "digits. Limits written into the package: 2 seconds and 256 MiB unless given.\n"
    "Exit status: 0 if the package is written, 1 if any case fails or a temporary file is left\n"
    "(nothing is written), 2 on a usage error, a PACKAGE that exists, a folder that cannot be\n"
    "read, or a package or report that cannot be written.\n";

constexpr cases::Program program{"export-package", usage, CASES_VERSION};

class StandardOutputReport final : public cases::Report {
public:
    void line(const std::string& text) override { cases::write_report_line(text); }
};

struct ExportRequest {
    std::filesystem::path cases_folder = ".";
    std::filesystem::path package;
    cases::PackageSettings settings;
};

int export_package(const ExportRequest& request) {
    cases::PlatformFiles files;
    const auto draws = cases::make_default_draws();
    StandardOutputReport report;
    const cases::CheckedFolder checked = cases::check_for_package(
        request.cases_folder, files, *draws, cases::checking_threads(), report);
    if (checked.status != 0) {
        std::fprintf(stderr, "export-package: nothing written: not every case holds\n");
        return 1;
    }
    cases::write_package(request.package, cases::package_form(request.package),
                         cases::package_files(request.settings, checked.cases));
    report.line("wrote " + cases::display_path(request.package) + ": " +
                std::to_string(checked.cases.size()) + " cases, " +
                cases::seconds_value_text(request.settings.time_limit) + " s, " +
                std::to_string(request.settings.memory_limit_mib) + " MiB");
    return 0;
}

int run(const std::vector<std::string>& words) {
    constexpr std::string_view valued[] = {"--cases", "--time-limit", "--memory-limit"};
    const cases::ScannedCommandLine scanned = cases::scan_command_line(words, valued, {});
    if (const auto answered = cases::answer_help_or_version(program, scanned)) {
        return *answered;
    }
    if (scanned.error) {
        return cases::usage_error(program, *scanned.error);
    }
    ExportRequest request;
    cases::LimitOptions limits;
    if (const auto refused = cases::take_limits(scanned, limits)) {
        return cases::usage_error(program, *refused);
    }
    request.settings.time_limit = limits.time_limit;
    request.settings.memory_limit_mib = limits.memory_limit_mib;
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
    if (!cases::is_short_name(request.settings.short_name)) {
        return cases::usage_error(program,
                                  "the package's name without .zip is the problem's short name, "
                                  "which takes lowercase letters and digits only, not \"" +
                                      request.settings.short_name + "\"");
    }
    if (cases::name_taken(request.package)) {
        std::fprintf(stderr, "export-package: %s exists: nothing was written\n",
                     cases::display_path(request.package).c_str());
        return 2;
    }
    // Found before the check, which can take a while, rather than after it.
    const std::filesystem::path parent =
        request.package.has_parent_path() ? request.package.parent_path() : ".";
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

int main(int argc, char** argv) {
    return cases::run_program(program, [&] {
        cases::ignore_file_size_signal();
        return run(cases::program_arguments(argc, argv));
    });
}

#endif
