// The POSIX runner on small fixture programs: what it hands the command, how it stops runs that
// pass a limit, and that nothing of a run outlives it.
#include "case_files/case_format.hpp"
#include "failure.hpp"
#include "grading/process_runner.hpp"
#include "support/process_watch.hpp"
#include "support/temp_folder.hpp"

#include <csignal>
#include <gtest/gtest.h>

namespace cases {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

const std::string fixture = FIXTURE_SOLUTION_PATH;

class PosixRunnerTest : public ::testing::Test {
protected:
    PosixRunnerTest() {
        std::filesystem::create_directory(work());
        testing::write_file(input(), "3\n1 2 4 ");
    }

    std::filesystem::path work() const { return scratch_.path() / "work"; }
    std::filesystem::path input() const { return scratch_.path() / "in"; }
    std::filesystem::path output() const { return scratch_.path() / "out"; }
    std::filesystem::path error() const { return scratch_.path() / "err"; }

    RunReport run(std::vector<std::string> command,
                  RunLimits limits = {300ms, 1300ms, 64 << 20, 1 << 20}) {
        return runner_->run({std::move(command), work(), input(), output(), error(), limits});
    }

    std::unique_ptr<ProcessRunner> runner_ = make_posix_runner();

private:
    TempFolder scratch_;
};

TEST_F(PosixRunnerTest, WiresInputOutputErrorAndWorkingFolder) {
    const RunReport report =
        run({"/bin/sh", "-c", "pwd; cat; echo oops >&2; echo x > here; exit 3"});
    EXPECT_FALSE(report.signalled);
    EXPECT_EQ(report.exit_status, 3);
    EXPECT_EQ(report.stop, RunStop::none);
    EXPECT_EQ(testing::read_file(output()), work().string() + "\n3\n1 2 4 ");
    EXPECT_EQ(report.error_start, "oops\n");
    EXPECT_EQ(report.error_size, 5U);
    EXPECT_TRUE(std::filesystem::exists(work() / "here"));
    EXPECT_GT(report.peak_memory_bytes, 0U);
}

// Standard error survives a scratch space that takes no more bytes (a full disk): the solution's
// own account of its failure is what the verdict shows.
TEST_F(PosixRunnerTest, KeepsStandardErrorWhenTheScratchSpaceIsFull) {
    const RunReport report = runner_->run({{"/bin/sh", "-c", "echo no space here >&2; exit 2"},
                                           work(),
                                           input(),
                                           "/dev/full",
                                           "/dev/full",
                                           {300ms, 1300ms, 64 << 20, 1 << 20}});
    EXPECT_EQ(report.exit_status, 2);
    EXPECT_EQ(report.error_start, "no space here\n");
}

TEST_F(PosixRunnerTest, StopsASpinOnItsCpuTime) {
    const RunReport report = run({fixture, "spin"});
    EXPECT_EQ(report.stop, RunStop::cpu_time);
    EXPECT_GE(report.cpu_time, 300ms);
    // Stopped by the watch, well before the kernel's backstop at 2 s of CPU time.
    EXPECT_LT(report.cpu_time, 1s);
}

TEST_F(PosixRunnerTest, StopsASleepOnTheWallClock) {
    const RunReport report = run({fixture, "sleep"});
    EXPECT_EQ(report.stop, RunStop::wall_time);
    EXPECT_LT(report.cpu_time, 300ms);
}

TEST_F(PosixRunnerTest, StopsAHogOnItsResidentSet) {
    const RunReport report = run({fixture, "hog", std::to_string(4 * (64 << 20))});
    EXPECT_EQ(report.stop, RunStop::memory);
    EXPECT_GT(report.peak_memory_bytes, 64U << 20);
}

TEST_F(PosixRunnerTest, CapsTheOutputOneBytePastTheLimit) {
    const RunReport report = run({fixture, "flood"});
    EXPECT_TRUE(report.signalled);
    EXPECT_EQ(report.signal, SIGXFSZ);
    EXPECT_EQ(std::filesystem::file_size(output()), (1U << 20) + 1);
}

// The grader ignores SIGPIPE for itself; a solution that writes to a closed pipe dies of it, as
// it would anywhere else.
TEST_F(PosixRunnerTest, GivesTheCommandSigpipeAtItsDefault) {
    const RunReport report = run({"/bin/sh", "-c", "kill -PIPE $$"});
    EXPECT_TRUE(report.signalled);
    EXPECT_EQ(report.signal, SIGPIPE);
}

TEST_F(PosixRunnerTest, KillsWhatTheCommandForked) {
    const TempFolder elsewhere;
    const auto pid_file = elsewhere.path() / "pid";
    const RunReport report = run({fixture, "fork", pid_file.string()});
    EXPECT_EQ(report.exit_status, 0);
    const pid_t child = std::stoi(testing::read_file(pid_file));
    EXPECT_TRUE(testing::process_ends_soon(child)) << "process " << child << " outlived the run";
}

TEST_F(PosixRunnerTest, FailsOnACommandThatCannotStart) {
    const struct {
        std::string command;
        std::string message;
    } table[] = {
        {"no-such-command-here", "cannot run no-such-command-here: No such file or directory"},
        {input().string(), "cannot run " + input().string() + ": Permission denied"},
    };
    for (const auto& row : table) {
        try {
            run({row.command});
            ADD_FAILURE() << row.command << " started";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), row.message);
        }
    }
}

} // namespace
} // namespace cases
