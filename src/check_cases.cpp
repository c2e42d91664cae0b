// check-cases: verifies a folder of generated cases before it is uploaded.
#include "case_files/case_format.hpp"
#include "checking/case_check.hpp"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage = "Usage: check-cases [FOLDER]\n"
                              "Checks the cases 16 to 30 in FOLDER (default: the current folder):\n"
                              "the format of every .N.in and .N.out, and every answer recomputed.\n"
                              "Exit status: 0 if every case holds, 1 if any fails, 2 on a usage\n"
                              "error or an unreadable folder.\n";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "check-cases: %s\n%s", what.c_str(), usage);
    return 2;
}

int check_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error) {
        std::fprintf(stderr, "check-cases: cannot read folder %s: %s\n", folder.string().c_str(),
                     error.message().c_str());
        return 2;
    }
    cases::SubsetSumCounter counter;
    int verified = 0;
    for (int case_number = cases::generated_first_case; case_number <= cases::generated_last_case;
         ++case_number) {
        const cases::CaseVerdict verdict = cases::check_case(folder, case_number, counter);
        std::printf("case %d: %s\n", case_number, verdict.description.c_str());
        verified += verdict.verified ? 1 : 0;
    }
    const int total = cases::generated_last_case - cases::generated_first_case + 1;
    std::printf("%d of %d cases verified\n", verified, total);
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "check-cases: cannot write the report\n");
        return 2;
    }
    return verified == total ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = ".";
    bool folder_given = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument.size() > 1 && argument.front() == '-') {
            return usage_error("unknown option " + std::string(argument));
        }
        if (folder_given) {
            return usage_error("more than one folder given");
        }
        folder = std::string(argument);
        folder_given = true;
    }
    try {
        return check_folder(folder);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "check-cases: out of memory\n");
        return 2;
    }
}
