// The one rule for a report whose reader has gone (`| head -1`), the same for every program that
// writes one: as any filter of a pipeline, it ends quietly by SIGPIPE; the programs that run
// solutions first remove their scratch space. A caller that ignores SIGPIPE gets the failed write
// reported instead.
#include "case_files/case_format.hpp"
#include "support/isolation_skip.hpp"
#include "support/reference_tally.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

#include <csignal>
#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::without_isolation_warning;

TEST(ReportReaderGone, EveryProgramEndsBySigpipeOrReportsTheWriteWhenItIsIgnored) {
    const TempFolder cases_folder;
    ASSERT_EQ(run_program(GEN_CASES_PATH, RunOptions(cases_folder.path())).exit_status, 0);
    const std::vector<std::uint32_t> elements = {3, 1, 2};
    testing::write_file(cases_folder.path() / input_file_name(1), input_file_text(elements));
    testing::write_file(cases_folder.path() / answer_file_name(1),
                        answer_file_text(testing::reference_tally(elements)));
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        std::string failed_write; // the message when SIGPIPE is ignored
    } table[] = {
        {CHECK_CASES_PATH,
         {cases_folder.path().string()},
         "check-cases: cannot write the report: Broken pipe\n"},
        {SOLVE_CASE_PATH, {}, "solve-case: cannot write the answer: Broken pipe\n"},
        {GRADE_SOLUTION_PATH,
         {"--cases", cases_folder.path().string(), "--time-limit", "60", "--", SOLVE_CASE_PATH},
         "grade-solution: cannot write the report: Broken pipe\n"},
        {STRESS_SOLUTION_PATH,
         {"--tries", "3", "--seed", "1", "--time-limit", "60", "--", SOLVE_CASE_PATH},
         "stress-solution: cannot write the report: Broken pipe\n"},
        // The package would go into the scratch folder, which must stay empty.
        {EXPORT_PACKAGE_PATH,
         {"--cases", cases_folder.path().string(), "package"},
         "export-package: cannot write the report: Broken pipe\n"},
    };
    for (const auto& row : table) {
        for (const bool ignored : {false, true}) {
            const TempFolder scratch;
            RunOptions options(scratch.path(), row.arguments);
            options.standard_input = cases_folder.path() / input_file_name(16);
            options.environment = {"TMPDIR=" + scratch.path().string()};
            options.output_reader_gone = true;
            options.ignore_sigpipe = ignored;
            const auto result = run_program(row.program, options);
            const std::string name = std::string(row.program) + (ignored ? ", ignored" : "");
            if (ignored) {
                EXPECT_EQ(result.exit_status, 2) << name;
                EXPECT_EQ(without_isolation_warning(result.standard_error), row.failed_write)
                    << name;
            } else {
                EXPECT_EQ(result.signal, SIGPIPE) << name << ": exit " << result.exit_status;
                EXPECT_EQ(without_isolation_warning(result.standard_error), "") << name;
            }
            EXPECT_TRUE(scratch.names().empty()) << name << ": nothing is left behind";
        }
    }
}

} // namespace
} // namespace cases
