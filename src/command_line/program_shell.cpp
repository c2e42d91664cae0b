/*
 * Runs a program's body behind one set of catch clauses, so that an exception of the kinds caught
 * becomes a line on standard error and the program's failure status. The command line goes through
 * program_arguments, which can itself throw Failure and so belongs inside the body. There,
 * answer_help_or_version and usage_error each yield an exit status for the body to return.
 */
#include "command_line/program_shell.hpp"

#include "failure.hpp"
#include "output/standard_output.hpp"

#include <cstdio>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>
#endif

namespace cases {

namespace {

void report_failure(const Program& program, const char* message) {
    std::fprintf(stderr, "%s: %s\n", program.name, message);
}

} // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    // GetCommandLineW gives the process's whole command line, so argc and argv go unused here. The
    // array is one block that a single LocalFree releases.
    wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        throw Failure("cannot read the command line");
    }
    std::vector<std::string> words;
    for (int index = 1; index < count; ++index) {
        words.push_back(display_path(std::filesystem::path(wide[index])));
    }
    ::LocalFree(wide);
    return words;
#else
    // With argc 0 the range is empty; with argc 3 it is argv[1] and argv[2].
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

std::filesystem::path argument_path(const std::string& word) {
#ifdef _WIN32
    // The char8_t string makes path read the bytes as UTF-8, the form program_arguments gave them.
    return std::filesystem::path(std::u8string(word.begin(), word.end()));
#else
    return std::filesystem::path(word); // the bytes as given, whatever their encoding
#endif
}

int run_program(const Program& program, const std::function<int()>& body) {
#ifndef _WIN32
    // Read before the body runs, because the body may change how SIGPIPE is handled.
    const bool quiet_on_broken_report = sigpipe_at_default();
#endif
    try {
        return body();
    } catch (const Failure& failure) {
#ifndef _WIN32
        if (report_reader_gone() && quiet_on_broken_report) {
            end_by_sigpipe();
        }
#endif
        report_failure(program, failure.what());
    } catch (const std::bad_alloc&) {
        report_failure(program, "out of memory");
    } catch (const std::system_error& error) { // a thread that cannot be started, for one
        report_failure(program, error.what());
    }
    // Reached only from a catch clause, since the try block returns the body's own status.
    return program.failure_status;
}

int usage_error(const Program& program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the usage.\n", program.name, what.c_str(),
                 program.name);
    return program.failure_status;
}

std::optional<int> answer_help_or_version(const Program& program,
                                          const ScannedCommandLine& scanned) {
    std::string text;
    std::string what;
    if (scanned.ask == ScannedCommandLine::Ask::help) {
        text = program.usage;
        what = "the usage";
    } else if (scanned.ask == ScannedCommandLine::Ask::version) {
        text = std::string(program.name) + " " + program.version + "\n";
        what = "the version";
    } else {
        return std::nullopt;
    }
    write_standard_output(text, what);
    return 0;
}

} // namespace cases
