// What a run of grade-solution shares with its caller besides the files and the processes: the
// caller's terminal, its keyrings, its environment, its namespaces, its stack limit. Each attack
// runs as the caller and, where the caller is root, also as nobody.
#include "case_files/case_format.hpp"
#include "grading/process_runner.hpp"
#include "support/isolation_skip.hpp"
#include "support/reference_tally.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"
#include "support/terminal_program.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <linux/keyctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace cases {
namespace {

using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;

const std::filesystem::path grade_solution = GRADE_SOLUTION_PATH;
const std::string adversary = FIXTURE_ADVERSARY_PATH;

const std::string both_accepted = "\n2 of 2 accepted; slowest: case ";

// Two cases, in a folder a grader of another user can read.
class OpenCases {
public:
    OpenCases() {
        std::filesystem::permissions(path(), std::filesystem::perms::all);
        for (const auto& [number, elements] :
             {std::pair<int, std::vector<std::uint32_t>>{1, {3, 1, 2}}, {2, {1, 2, 4, 8}}}) {
            testing::write_file(path() / input_file_name(number), input_file_text(elements));
            testing::write_file(path() / answer_file_name(number),
                                answer_file_text(testing::reference_tally(elements)));
        }
    }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempFolder folder_;
};

// The grader as the caller and, for a root caller, as nobody, from copies nobody can reach.
class Graders {
public:
    Graders() {
        std::filesystem::permissions(copies_.path(), std::filesystem::perms::all);
        std::filesystem::copy_file(grade_solution, copies_.path() / "grade-solution");
        std::filesystem::copy_file(adversary, copies_.path() / "fixture_adversary");
    }

    struct Way {
        std::string name;
        uid_t user;
        std::filesystem::path program;
        std::vector<std::string> prefix; // the arguments before the grader's own
        std::string adversary;
    };

    std::vector<Way> ways() const {
        std::vector<Way> all = {{"as the caller", ::geteuid(), grade_solution, {}, adversary}};
        if (::geteuid() == 0) {
            all.push_back({"as nobody",
                           65534,
                           "/usr/bin/setpriv",
                           {"--reuid=65534", "--regid=65534", "--clear-groups",
                            (copies_.path() / "grade-solution").string()},
                           (copies_.path() / "fixture_adversary").string()});
        }
        return all;
    }

private:
    TempFolder copies_;
};

std::vector<std::string> grader_arguments(const Graders::Way& way, const OpenCases& cases_folder,
                                          const std::vector<std::string>& command) {
    std::vector<std::string> arguments = way.prefix;
    arguments.insert(arguments.end(), {"--cases", cases_folder.path().string(), "--"});
    arguments.push_back(way.adversary);
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

class RunSession : public ::testing::Test {
protected:
    void SetUp() override {
        CASES_SKIP_UNLESS_ISOLATED();
    }
};

// Started from a terminal, a run finds no controlling terminal: text it pushes, the interrupt
// character, echo and line editing turned off, its group made the foreground one, none reach the
// caller's shell or stop the grading; nor through the terminal's name.
TEST_F(RunSession, TheCallersTerminalIsOutOfReach) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"terminal"}, {"terminal", "{terminal}"}}) {
            const OpenCases cases_folder;
            const TempFolder where;
            const auto run = testing::run_in_terminal(
                way.program, grader_arguments(way, cases_folder, command), where.path(),
                way.user);
            const std::string row = way.name + ", " + (command.size() > 1 ? "by name" : "/dev/tty");
            EXPECT_TRUE(run.ended) << row << (run.stopped ? ": stopped" : ": hung") << "\n"
                                   << run.shown;
            EXPECT_EQ(run.exit_status, 0) << row << ":\n" << run.shown;
            EXPECT_NE(run.shown.find(both_accepted), std::string::npos) << row << ":\n"
                                                                        << run.shown;
            EXPECT_EQ(run.pending, 0U) << row << ": input pushed into the terminal";
            EXPECT_TRUE(run.settings_kept) << row << ": the terminal's settings changed";
        }
    }
}

testing::RunResult grade_as(const Graders::Way& way, const OpenCases& cases_folder,
                            const std::vector<std::string>& command) {
    const TempFolder where;
    return run_program(way.program,
                       RunOptions(where.path(), grader_arguments(way, cases_folder, command)));
}

// The serial of the key "left-by-a-run" in `keyring`, or -1.
long left_key(int keyring) {
    return ::syscall(SYS_keyctl, KEYCTL_SEARCH, keyring, "user", "left-by-a-run", 0);
}

// A run cannot read a key its caller holds, and a key it leaves reaches neither the next case
// (which would find it and answer wrong) nor the caller.
TEST_F(RunSession, KeysStayWithTheirHolder) {
    // A session keyring of the test's own, so that nothing here touches the machine's.
    ASSERT_GE(::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr), 0);
    const long secret = ::syscall(SYS_add_key, "user", "caller-secret", "secret", 6,
                                  KEY_SPEC_SESSION_KEYRING);
    ASSERT_GE(secret, 0);
    // Its possessor's alone, even to view: a process of the same user that does not hold the
    // caller's keyring cannot even list it.
    constexpr unsigned long possessor_all = 0x3f000000;
    ASSERT_EQ(::syscall(SYS_keyctl, KEYCTL_SETPERM, secret, possessor_all), 0);
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const OpenCases cases_folder;
        const auto result = grade_as(way, cases_folder, {"keys", std::to_string(secret)});
        EXPECT_EQ(result.exit_status, 0) << way.name << ": " << result.standard_output
                                         << result.standard_error;
        EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos) << way.name;
        for (const int keyring : {KEY_SPEC_SESSION_KEYRING, KEY_SPEC_USER_KEYRING}) {
            const long left = left_key(keyring);
            EXPECT_LT(left, 0) << way.name << ": a run's key outlived it";
            if (left >= 0) {
                ::syscall(SYS_keyctl, KEYCTL_UNLINK, left, keyring);
            }
        }
    }
}

// A run takes none of its user's key quota, which every process of that user on the machine
// shares (all of root's, for a root caller): 25 MB of root's and some 80 MB of the kernel's
// memory were one run's to take, until a few seconds after its end.
TEST_F(RunSession, NoKeysOfItsOwn) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const OpenCases cases_folder;
        const auto result = grade_as(way, cases_folder, {"many-keys"});
        EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos)
            << way.name << ": " << result.standard_output << result.standard_error;
    }
}

// No run makes a user namespace, in which it would hold every capability again.
TEST_F(RunSession, NoUserNamespaceInsideARun) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        const OpenCases cases_folder;
        const auto result = grade_as(way, cases_folder, {"nested-namespace"});
        EXPECT_EQ(result.exit_status, 0) << way.name << ": " << result.standard_output
                                         << result.standard_error;
        EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos) << way.name;
    }
}

// The stack may take as much as the memory limit, as a judge gives it: a recursion of 50 MiB under
// the default 256 MiB, isolated or not.
TEST(RunStack, TakesTheMemoryLimit) {
    const OpenCases cases_folder;
    const auto result = grade_as(Graders().ways().front(), cases_folder, {"recursion", "50"});
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_NE(result.standard_output.find(both_accepted), std::string::npos);
}

// A run's environment is a judge's, with what the caller passes by --env and nothing else of the
// caller's (a variable it holds, its folders); a name that cannot be a variable's is refused, in
// stress-solution too.
TEST(RunEnvironment, IsAJudgesWithWhatIsPassed) {
    const OpenCases cases_folder;
    const TempFolder where;
    RunOptions options(where.path(), {"--cases", cases_folder.path().string(), "--env", "PASSED",
                                      "--env", "NEVER_SET", "--keep-outputs", "kept", "--",
                                      "/usr/bin/env"});
    options.environment = {"CALLER_SECRET=x", "PASSED=yes"};
    const auto result = run_program(grade_solution, options);
    EXPECT_EQ(result.exit_status, 1) << result.standard_error;
    std::istringstream lines(testing::read_file(where.path() / "kept" / "1.out"));
    std::vector<std::string> variables;
    for (std::string line; std::getline(lines, line);) {
        variables.push_back(line.starts_with("HOME=/") ? "HOME=/..." : line);
    }
    const std::vector<std::string> judges = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/...",
                                             "TMPDIR=/tmp", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                             "PASSED=yes"};
    EXPECT_EQ(variables, judges);
    for (const std::filesystem::path& program : {grade_solution,
                                                 std::filesystem::path(STRESS_SOLUTION_PATH)}) {
        const auto refused =
            run_program(program, RunOptions(where.path(), {"--env", "A=b", "--", "true"}));
        EXPECT_EQ(refused.exit_status, 2) << program;
        EXPECT_EQ(refused.standard_error.substr(0, refused.standard_error.find('\n')),
                  program.filename().string() +
                      ": --env takes the name of a variable to pass to the runs, not 'A=b'");
    }
}

// Variables that a command could take but that make a run's plan too long for its start say so,
// and what to do, rather than that the spawner cannot be reached.
TEST(RunEnvironment, TooLongToStartSaysWhatToShorten) {
    CASES_SKIP_UNLESS_ISOLATED();
    const OpenCases cases_folder;
    const TempFolder where;
    RunOptions options(where.path(), {"--cases", cases_folder.path().string(), "--env", "FIRST",
                                      "--env", "SECOND", "--", "/usr/bin/env"});
    const std::string value(120'000, 'x'); // each below the kernel's bound on one variable
    options.environment = {"FIRST=" + value, "SECOND=" + value};
    const auto result = run_program(grade_solution, options);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(testing::without_isolation_warning(result.standard_error)
                  .find("grade-solution: cannot start a run: its command and environment are too "
                        "long ("),
              std::string::npos)
        << result.standard_error;
    EXPECT_NE(result.standard_error.find("): shorten them, or pass fewer or shorter variables "
                                         "with --env\n"),
              std::string::npos)
        << result.standard_error;
}

} // namespace
} // namespace cases
