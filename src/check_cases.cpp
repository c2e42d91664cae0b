// check-cases: verifies a folder of cases before it is uploaded to a judge, with a tally of its
// own, and says whether the generated inputs are the generator's.
#include "case_files/case_reader.hpp"
#include "case_files/package_layout.hpp"
#include "checking/block_reuse.hpp"
#include "checking/folder_check.hpp"
#include "failure.hpp"
#include "generator/draw_source.hpp"
#include "output/signal_rollback.hpp"
#include "system/system_reason.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>
#endif

namespace {

constexpr const char* usage =
    "Usage: check-cases [--] [FOLDER]\n"
    "Checks every case .N.in/.N.out in FOLDER (default: the current folder): the format of both\n"
    "files, the answer recomputed independently, cases 16 to 30 present, no temporary file left\n"
    "behind; and says whether the inputs 16 to 30 are the generator's own.\n"
    "Exit status: 0 if every case holds, 1 if any fails, 2 on a usage error, a folder that cannot\n"
    "be read, or a report that cannot be written.\n";

// The report on standard output, each line checked as it is written.
class StandardOutputReport final : public cases::Report {
public:
    void line(const std::string& text) override {
        write(text);
        write("\n");
    }

    static void write(const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
            fail();
        }
    }

    static void finish() {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            fail();
        }
    }

private:
    [[noreturn]] static void fail() {
        throw cases::Failure("cannot write the report: " + cases::system_reason(errno));
    }
};

std::vector<std::filesystem::path> arguments(int argc, char** argv) {
#ifdef _WIN32
    // The narrow argv holds the ANSI code page's rendering, which loses other characters.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        throw cases::Failure("cannot read the command line");
    }
    std::vector<std::filesystem::path> words(wide + std::min<int>(count, 1), wide + count);
    ::LocalFree(wide);
    return words;
#else
    return std::vector<std::filesystem::path>(argv + std::min<int>(argc, 1), argv + argc);
#endif
}

bool is_option(const std::filesystem::path& argument, const char* option) {
    return argument.native() == std::filesystem::path(option).native();
}

int usage_error(const std::string& what) {
    std::fprintf(stderr, "check-cases: %s\n%s", what.c_str(), usage);
    return 2;
}

int run(const std::vector<std::filesystem::path>& words) {
    std::filesystem::path folder = ".";
    bool folder_given = false;
    bool options_ended = false;
    for (const std::filesystem::path& word : words) {
        if (!options_ended && is_option(word, "--")) {
            options_ended = true;
            continue;
        }
        if (!options_ended && (is_option(word, "--help") || is_option(word, "-h"))) {
            StandardOutputReport::write(usage);
            StandardOutputReport::finish();
            return 0;
        }
        if (!options_ended && is_option(word, "--version")) {
            StandardOutputReport::write("check-cases " CASES_VERSION "\n");
            StandardOutputReport::finish();
            return 0;
        }
        const auto& text = word.native();
        if (!options_ended && text.size() > 1 && text.front() == '-') {
            return usage_error("unknown option " + cases::display_path(word));
        }
        if (folder_given) {
            return usage_error("more than one folder given");
        }
        folder = word;
        folder_given = true;
    }
    if (cases::is_zipped_package(folder)) {
        std::fprintf(stderr, "check-cases: %s\n", cases::zipped_package_advice(folder).c_str());
        return 2;
    }
    cases::PlatformFiles files;
    const auto draws = cases::make_default_draws();
    StandardOutputReport report;
    const int status = cases::check_folder(folder, files, *draws, cases::checking_threads(), report);
    StandardOutputReport::finish();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    cases::ignore_file_size_signal();
    // Where the library keeps no freed blocks, the check is only slower.
    cases::keep_freed_blocks();
    try {
        return run(arguments(argc, argv));
    } catch (const cases::Failure& failure) {
        std::fprintf(stderr, "check-cases: %s\n", failure.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "check-cases: out of memory\n");
    } catch (const std::system_error& error) { // a thread that cannot be started, for one
        std::fprintf(stderr, "check-cases: %s\n", error.what());
    }
    return 2;
}
