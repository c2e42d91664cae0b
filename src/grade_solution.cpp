// grade-solution: runs a solution on every case of a folder under time, memory and output limits,
// and reports a verdict per case and a summary.
#include <cstdio>

#ifdef _WIN32

int main() {
    std::fputs("grade-solution: grading is not available on Windows\n", stderr);
    return 2;
}

#else

#include "failure.hpp"
#include "grading/grader.hpp"
#include "grading/limit_options.hpp"
#include "grading/program_output.hpp"
#include "output/signal_rollback.hpp"

#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage =
    "Usage: grade-solution [--cases FOLDER] [--time-limit SECONDS] [--memory-limit MIB] [--]\n"
    "                      COMMAND [ARGUMENT...]\n"
    "Runs COMMAND on every case .N.in of FOLDER (default: the current folder), in ascending N,\n"
    "and compares its output with .N.out token by token. Limits: CPU time in seconds (default\n"
    "2), peak resident memory in MiB (default 256), output 64 MiB. This is no sandbox: the\n"
    "command runs with your rights.\n"
    "Exit status: 0 if every case is accepted, 1 if any is not, 2 on a usage error, a folder\n"
    "without cases, or a failure of the grader itself.\n";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "grade-solution: %s\n%s", what.c_str(), usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    cases::ignore_file_size_signal(); // the runner puts it back to its default for the solution
    cases::GradingSettings settings;
    int index = 1;
    for (; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--") {
            ++index;
            break;
        }
        if (argument == "--help" || argument == "-h") {
            return cases::write_program_text("grade-solution", usage);
        }
        if (argument == "--version") {
            return cases::write_program_text("grade-solution",
                                             "grade-solution " CASES_VERSION "\n");
        }
        if (argument == "--cases" || cases::is_limit_option(argument)) {
            if (index + 1 == argc) {
                return usage_error(std::string(argument) + " needs a value");
            }
            const std::string_view value = argv[++index];
            if (argument == "--cases") {
                settings.cases_folder = std::string(value);
            } else if (const auto refusal = cases::set_limit(argument, value, settings.time_limit,
                                                             settings.memory_limit_mib)) {
                return usage_error(*refusal);
            }
            continue;
        }
        if (argument.size() > 1 && argument.front() == '-') {
            return usage_error("unknown option " + std::string(argument));
        }
        break;
    }
    if (index == argc) {
        return usage_error("no command given");
    }
    settings.command.assign(argv + index, argv + argc);
    try {
        const auto runner = cases::make_posix_runner();
        return cases::grade_solution(settings, *runner, cases::scratch_parent(),
                                     cases::write_report_line)
                   ? 0
                   : 1;
    } catch (const cases::Failure& failure) {
        std::fprintf(stderr, "grade-solution: %s\n", failure.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "grade-solution: out of memory\n");
    }
    return 2;
}

#endif
