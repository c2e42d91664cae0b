// What a run of grade-solution shares with its caller besides the files and the processes: the
// caller's terminal, its keyrings, its environment, its namespaces, its stack limit. Each attack
// runs as the caller and, where the caller is root, also as nobody.
#include "case_files/case_format.hpp"
#include "grading/process_runner.hpp"
#include "support/reference_tally.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"
#include "support/terminal_program.hpp"

#include <gtest/gtest.h>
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
        static const IsolationSupport support = probe_isolation();
        if (!support.available) {
            GTEST_SKIP() << "runs cannot be isolated here: " << support.missing;
        }
    }
};

// Started from a terminal, a run finds no controlling terminal: text it pushes, the interrupt
// character, echo and line editing turned off, its group made the foreground one, none reach the
// caller's shell or stop the grading.
TEST_F(RunSession, TheCallersTerminalIsOutOfReach) {
    const Graders graders;
    for (const auto& way : graders.ways()) {
        for (const std::vector<std::string>& command : {std::vector<std::string>{"terminal"}}) {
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

} // namespace
} // namespace cases
