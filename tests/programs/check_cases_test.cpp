// check-cases as a user runs it: its report and its exit status.
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"
#include "support/unprivileged_program.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace cases {
namespace {

using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::write_file;

// Runs check-cases in temporary folders and compares its output and exit status with what a user
// should see. The tests on the fixture start from fifteen generated cases, numbered 16 to 30, then
// add, damage, swap or remove files and run the program again. The other tests cover the command
// line, folders that cannot be read and output that cannot be written. Status 0 means that the
// cases hold, 1 that something in the folder does not, and 2 that the program could not do its
// work.
const std::filesystem::path check_cases = CHECK_CASES_PATH;
const std::filesystem::path gen_cases = GEN_CASES_PATH;
const std::filesystem::path shell = "/bin/sh";

// Counts line feeds, so a last line without one is not counted.
std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A folder with the generated cases in it.
class CheckedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test reports on a
        // folder that was never filled.
        ASSERT_EQ(run_program(gen_cases, RunOptions(folder_.path())).exit_status, 0);
    }

    testing::RunResult check(std::vector<std::string> arguments = {}) {
        return run_program(check_cases, RunOptions(folder_.path(), std::move(arguments)));
    }

    TempFolder folder_;
};

TEST_F(CheckedFolder, ReportsEveryCaseTheProvenanceAndTheSummary) {
    const auto good = check(); // the current folder
    EXPECT_EQ(good.exit_status, 0);
    EXPECT_EQ(good.standard_error, "");
    // Fifteen case lines, the provenance line and the summary make 17.
    EXPECT_EQ(line_count(good.standard_output), 17U);
    // rfind with position 0 can match only at the very start, which makes it a prefix test; the
    // other tests use it the same way.
    EXPECT_EQ(good.standard_output.rfind("case 16: ok, best multiplicity ", 0), 0U);
    EXPECT_TRUE(contains(good.standard_output, "\ninputs 16 to 30 are the generator's own cases\n"
                                               "15 of 15 cases verified\n"))
        << good.standard_output;

    const std::string answer = testing::read_file(folder_.path() / ".17.out");
    write_file(folder_.path() / ".17.out", answer.substr(0, answer.find('\n') + 1) + "5 ");
    std::filesystem::remove(folder_.path() / ".30.in");
    // The program now runs in an empty folder and gets the case folder as an argument, so a
    // program that ignored the argument would find no cases.
    const TempFolder elsewhere;
    const auto bad =
        run_program(check_cases, RunOptions(elsewhere.path(), {folder_.path().string()}));
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_TRUE(
        contains(bad.standard_output, "\ncase 17: .17.out: line 2, column 1: sum 5, expected "))
        << bad.standard_output;
    EXPECT_TRUE(contains(bad.standard_output, " (recomputed from .17.in)\n"));
    // Case 17 has a wrong answer and case 30 no input, which leaves 15 - 2 = 13. Only case 30 is
    // named as differing from the generator, because the input of case 17 is untouched.
    EXPECT_TRUE(contains(bad.standard_output,
                         "\ncase 30: .30.in is missing\n"
                         "input of 30 differs from the generator's case (checked all the same)\n"
                         "13 of 15 cases verified\n"))
        << bad.standard_output;
}

TEST_F(CheckedFolder, ChecksHandMadeCasesAndLeftoversWithTheGeneratedOnes) {
    // The subsets of 1, 2, 4 give the sums 0 to 7 once each: best multiplicity 1, reached by 8
    // sums.
    write_file(folder_.path() / ".1.in", "3\n1 2 4 ");
    write_file(folder_.path() / ".1.out", "1\n0 1 2 3 4 5 6 7 ");
    // CRLF line ends must be accepted. Of the sums 0, 5, 5 and 10, only 5 is reached twice.
    write_file(folder_.path() / ".2.in", "2\r\n5 5 ");
    write_file(folder_.path() / ".2.out", "2\r\n5 ");
    // 3 is reached as 3 and as 1 + 2, every other sum once, so the answer is multiplicity 2 with
    // the single sum 3.
    write_file(folder_.path() / ".3.in", "3\n1 2 3 ");
    write_file(folder_.path() / ".3.out", "2\n3 ");
    write_file(folder_.path() / "notes.txt", "left alone");
    // Two near misses, one without the leading dot and one with capital letters. They are reported
    // as ignored but leave the exit status at 0, whereas notes.txt gets no line between the last
    // case and the provenance.
    write_file(folder_.path() / "4.in", "1\n4 ");
    write_file(folder_.path() / ".5.IN", "1\n4 ");
    const auto whole = check();
    EXPECT_EQ(whole.exit_status, 0) << whole.standard_output;
    // After the last case line, whatever this build's draws made of case 30.
    EXPECT_TRUE(contains(whole.standard_output, "\ncase 30: ok, best multiplicity "));
    // The text is matched as one piece, so an extra line anywhere inside it would fail the test.
    EXPECT_TRUE(contains(whole.standard_output,
                         " sums\n"
                         "ignored .5.IN: not a case file name (case files are named .N.in and "
                         ".N.out)\n"
                         "ignored 4.in: not a case file name (case files are named .N.in and "
                         ".N.out)\n"
                         "inputs 16 to 30 are the generator's own cases\n"))
        << whole.standard_output;
    std::filesystem::remove(folder_.path() / "4.in");
    std::filesystem::remove(folder_.path() / ".5.IN");
    EXPECT_EQ(whole.standard_output.rfind("case 1: ok, best multiplicity 1, 8 sums\n"
                                          "case 2: ok, best multiplicity 2, 1 sum\n"
                                          "case 3: ok, best multiplicity 2, 1 sum\n"
                                          "case 16: ",
                                          0),
              0U)
        << whole.standard_output;
    // Fifteen generated cases and three hand-made ones.
    EXPECT_TRUE(contains(whole.standard_output, "\n18 of 18 cases verified\n"));

    // 4 is a sum of 1, 2, 3 but is reached only once, as 1 + 3, so it does not belong beside 3. It
    // stands at column 3 of the second line.
    write_file(folder_.path() / ".3.out", "2\n3 4 ");
    // An input without its answer still counts as a case: the total rises to 19, and cases 3 and 7
    // fail, which leaves 17.
    write_file(folder_.path() / ".7.in", "1\n1 ");
    write_file(folder_.path() / ".16.out.6547.0.tmp", "2\n");
    const auto failing = check();
    EXPECT_EQ(failing.exit_status, 1);
    EXPECT_TRUE(contains(failing.standard_output,
                         "\ncase 3: .3.out: line 2, column 3: sum 4, expected no more sums "
                         "(recomputed from .3.in)\n"
                         "case 7: .7.out is missing (solve-case < .7.in > .7.out writes it)\n"))
        << failing.standard_output;
    EXPECT_TRUE(contains(failing.standard_output,
                         "\nleftover .16.out.6547.0.tmp: a temporary file of an interrupted "
                         "gen-cases, not to be uploaded\n"
                         "inputs 16 to 30 are the generator's own cases\n"
                         "17 of 19 cases verified\n"))
        << failing.standard_output;

    // A leftover alone fails a folder whose every case holds.
    std::filesystem::remove(folder_.path() / ".3.out");
    // With cases 3 and 7 gone, the fifteen generated cases and cases 1 and 2 remain and all hold,
    // so status 1 can come only from the leftover.
    std::filesystem::remove(folder_.path() / ".3.in");
    std::filesystem::remove(folder_.path() / ".7.in");
    const auto leftover = check();
    EXPECT_EQ(leftover.exit_status, 1);
    EXPECT_TRUE(contains(leftover.standard_output, "\n17 of 17 cases verified\n"));

    // So does a case file whose number no case can have.
    std::filesystem::remove(folder_.path() / ".16.out.6547.0.tmp");
    // Ten digits, one more than the largest number allowed. The leftover was removed first so that
    // this file alone accounts for the status.
    write_file(folder_.path() / ".1234567890.out", "7\n1 ");
    const auto oversized = check();
    EXPECT_EQ(oversized.exit_status, 1);
    EXPECT_TRUE(contains(oversized.standard_output,
                         "\n.1234567890.out: the case number is larger than 999999999, so no "
                         "case can be numbered so\n"))
        << oversized.standard_output;
}

TEST_F(CheckedFolder, SaysWhenTheInputsAreNotTheGeneratorsWithoutFailingThem) {
    // Swaps both files of cases 17 and 18 by way of a third name. Each input keeps its own answer,
    // so every case still holds, but two inputs are no longer where the generator puts them.
    for (const char* ending : {".in", ".out"}) {
        const auto one = folder_.path() / (std::string(".17") + ending);
        const auto other = folder_.path() / (std::string(".18") + ending);
        const auto moved = folder_.path() / "moved";
        std::filesystem::rename(one, moved);
        std::filesystem::rename(other, one);
        std::filesystem::rename(moved, other);
    }
    const auto swapped = check();
    EXPECT_EQ(swapped.exit_status, 0);
    EXPECT_TRUE(contains(swapped.standard_output,
                         "\ninputs of 17 and 18 differ from the generator's cases (checked all "
                         "the same)\n15 of 15 cases verified\n"))
        << swapped.standard_output;
}

TEST_F(CheckedFolder, RefusesAnAnswerOverItsCasesCapByItsSize) {
    // Two bytes for the first line and 6,000,000 digits make 6,000,002 bytes, above the cap of
    // 5,767,177. The content is no valid list of sums either, yet the message has to name the
    // size.
    write_file(folder_.path() / ".16.out", "2\n" + std::string(6'000'000, '7'));
    const auto result = check();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output.rfind("case 16: .16.out: 6000002 bytes, larger than any valid "
                                           "file of its case (at most 5767177 bytes)\n",
                                           0),
              0U)
        << result.standard_output;
}

TEST(CheckCases, AnEmptyFolderSaysInOneLineWhereCasesComeFrom) {
    const TempFolder folder;
    const auto result = run_program(check_cases, RunOptions(folder.path()));
    // No case failed here, but a folder without cases must not pass as a verified one.
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output,
              "no case files in .: gen-cases writes them into the folder it runs in\n");
}

TEST(CheckCases, ADoubleDashEndsTheOptions) {
    const TempFolder folder;
    // A folder whose name looks like an option; only the double dash lets it be given as it is.
    std::filesystem::create_directory(folder.path() / "-x");
    ASSERT_EQ(run_program(gen_cases, RunOptions(folder.path() / "-x")).exit_status, 0);
    const auto result = run_program(check_cases, RunOptions(folder.path(), {"--", "-x"}));
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_TRUE(contains(result.standard_output, "\n15 of 15 cases verified\n"));
}

TEST(CheckCases, HelpAndVersion) {
    const TempFolder folder;
    const auto help = run_program(check_cases, RunOptions(folder.path(), {"--help"}));
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.standard_output.rfind("Usage: check-cases [--cases FOLDER] [--] [FOLDER]\n", 0),
              0U);
    const auto version = run_program(check_cases, RunOptions(folder.path(), {"--version"}));
    EXPECT_EQ(version.exit_status, 0);
    // CASES_VERSION has to be a string literal macro, since it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(version.standard_output, "check-cases " CASES_VERSION "\n");
}

// A command line to be refused and the start of the error line it must give. The system's own
// wording is not compared, only whether something follows the project's part.
struct Misuse {
    std::vector<std::string> arguments;
    std::string project_part; // the message up to the system's reason, if any
    bool reason_follows;
};

void expect_misuse(const std::filesystem::path& program, const std::vector<std::string>& prefix,
                   const std::filesystem::path& folder, const Misuse& row) {
    // The prefix goes in front of the row's arguments, so the same check works for the program
    // itself and for a launcher that starts it.
    std::vector<std::string> arguments = prefix;
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const auto result = run_program(program, RunOptions(folder, arguments));
    const std::string first_line =
        result.standard_error.substr(0, result.standard_error.find('\n'));
    EXPECT_EQ(result.exit_status, 2) << first_line;
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(first_line.rfind(row.project_part, 0), 0U) << first_line;
    // The line is already known to begin with project_part, so equal sizes mean an exact match and
    // a larger size means that a reason follows.
    EXPECT_EQ(first_line.size() > row.project_part.size(), row.reason_follows) << first_line;
}

TEST(CheckCases, UsageErrorsAndAMissingFolderExitWithStatus2) {
    const TempFolder folder;
    const Misuse table[] = {
        {{"--bogus"}, "check-cases: unknown option --bogus", false},
        {{"a", "b"}, "check-cases: more than one folder given", false},
        {{"missing"}, "check-cases: cannot list folder missing: ", true},
    };
    for (const Misuse& row : table) {
        expect_misuse(check_cases, {}, folder.path(), row);
    }
}

TEST(CheckCases, AFolderThatCannotBeListedOrEnteredExitsWithStatus2) {
    // Root passes every permission bit: check-cases then runs as nobody.
    const testing::UnprivilegedProgram unprivileged(check_cases);
    if (!unprivileged.unavailable().empty()) {
        GTEST_SKIP() << unprivileged.unavailable();
    }
    const TempFolder folder;
    using std::filesystem::perms;
    // The other user must be able to list and pass through the parent; otherwise both rows would
    // fail there and not at the folder under test.
    std::filesystem::permissions(folder.path(),
                                 perms::owner_all | perms::others_read | perms::others_exec);
    std::filesystem::create_directory(folder.path() / "listed");
    std::filesystem::create_directory(folder.path() / "entered");
    // Both folders are filled before their permissions are cut, because gen-cases has to write
    // into them.
    ASSERT_EQ(run_program(gen_cases, RunOptions(folder.path() / "listed")).exit_status, 0);
    ASSERT_EQ(run_program(gen_cases, RunOptions(folder.path() / "entered")).exit_status, 0);
    // Read without execute lets the names be listed but no file be reached; execute without read
    // is the reverse. Each folder therefore fails at a different step and gives its own message.
    std::filesystem::permissions(folder.path() / "listed", perms::owner_read | perms::others_read);
    std::filesystem::permissions(folder.path() / "entered", perms::owner_exec | perms::others_exec);
    const Misuse table[] = {
        {{"listed"}, "check-cases: cannot enter folder listed: ", true},
        {{"entered"}, "check-cases: cannot list folder entered: ", true},
    };
    // expect_misuse has only non-fatal checks, so a failed row does not skip the restoring of
    // permissions below.
    for (const Misuse& row : table) {
        expect_misuse(unprivileged.launcher(), unprivileged.arguments({}), folder.path(), row);
    }
    for (const char* restored : {"listed", "entered"}) { // so that the folder can be removed
        std::filesystem::permissions(folder.path() / restored, perms::owner_all);
    }
}

TEST(CheckCases, AReportThatCannotBeWrittenExitsWithStatus2) {
    const TempFolder folder;
    ASSERT_EQ(run_program(gen_cases, RunOptions(folder.path())).exit_status, 0);
    // `written` is what the message must say could not be written; the report is the default.
    struct Row {
        const char* name;
        std::string command;
        const char* written = "the report";
    };
    // The quotes keep a path with blanks in one piece for the shell; the path itself must hold no
    // single quote.
    const std::string program = "'" + check_cases.string() + "'";
    // stdbuf preloads its library ahead of AddressSanitizer's runtime, which the sanitizer build
    // refuses unless told to allow it.
    const std::string stdbuf = "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" stdbuf";
    // Every write to /dev/full fails for lack of space, but buffering decides when the program
    // learns of it: on a flush, at a line end or at the first output. All three must lead to the
    // same message.
    const Row table[] = {
        {"buffered report", program + " > /dev/full"},
        {"line-buffered report", stdbuf + " -oL " + program + " > /dev/full"},
        {"unbuffered report", stdbuf + " -o0 " + program + " > /dev/full"},
        {"help", program + " --help > /dev/full", "the usage"},
        {"version", program + " --version > /dev/full", "the version"},
        // The limit is in blocks of 512 bytes; the shell leaves SIGXFSZ at its default.
        {"report past the file size limit",
         "ulimit -f 1 && " + program + " > '" + (folder.path() / "report").string() + "'"},
    };
    for (const Row& row : table) {
        const std::string message = std::string("check-cases: cannot write ") + row.written + ": ";
        const auto result = run_program(shell, RunOptions(folder.path(), {"-c", row.command}));
        // For the file size limit this also means that the program must not be killed by the
        // signal, which would give another status.
        EXPECT_EQ(result.exit_status, 2) << row.name;
        EXPECT_EQ(result.standard_error.rfind(message, 0), 0U) << row.name;
        // One character is allowed for the line feed, so at least one character of the system's
        // reason must be there.
        EXPECT_GT(result.standard_error.size(), message.size() + 1) << row.name;
        EXPECT_EQ(line_count(result.standard_error), 1U) << row.name;
    }
}

} // namespace
} // namespace cases
