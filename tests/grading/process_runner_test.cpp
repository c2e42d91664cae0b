// The POSIX runner on small fixture programs: what it hands the command, how it stops runs that
// pass a limit, that every process of a run counts, and, where runs are isolated, that nothing of
// a run outlives it or reaches what it must not. Limits that a run must reach before its stop
// come with a wall clock allowance of a minute, which no starved run reaches by accident.
#include "case_files/case_format.hpp"
#include "failure.hpp"
#include "grading/interrupts.hpp"
#include "grading/process_runner.hpp"
#include "grading/run_groups_linux.hpp"
#include "support/isolation_skip.hpp"
#include "support/loopback_listener.hpp"
#include "support/process_watch.hpp"
#include "support/reference_tally.hpp"
#include "support/run_program.hpp"
#include "support/temp_folder.hpp"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace cases {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

const std::string fixture = FIXTURE_SOLUTION_PATH;
const std::string adversary = FIXTURE_ADVERSARY_PATH;

// Runs that end by themselves, or by a fault of their own, get the program tests' minute; those
// that spin or grow get a short CPU time limit and a minute to reach it; only the sleep meets the
// wall clock, and soon.
const RunLimits normal_limits{60s, 60s, 64 << 20, 1 << 20};
const RunLimits patient_limits{300ms, 60s, 64 << 20, 1 << 20};
const RunLimits sleep_limits{300ms, 1300ms, 64 << 20, 1 << 20};

const IsolationSupport& isolation() {
    static const IsolationSupport support = probe_isolation();
    return support;
}

std::string right_answer() {
    const std::vector<std::uint32_t> elements = {1, 2, 4};
    return answer_file_text(testing::reference_tally(elements));
}

class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        // As in the programs that run solutions: SIGPIPE ignored, so that a control byte for an
        // init that has just ended is a failed write, not the end of this process.
        install_interrupt_handling();
        std::filesystem::create_directory(work());
        testing::write_file(input(), "3\n1 2 4 ");
    }

    std::filesystem::path work() const { return scratch_.path() / "work"; }
    std::filesystem::path input() const { return scratch_.path() / "in"; }
    std::filesystem::path output() const { return scratch_.path() / "out"; }

    RunReport run(ProcessRunner& runner, std::vector<std::string> command,
                  RunLimits limits = normal_limits,
                  std::vector<std::filesystem::path> hidden = {}) {
        return runner.run(
            {std::move(command), work(), input(), output(), limits, std::move(hidden)});
    }

private:
    TempFolder scratch_;
};

// Every test here in both ways of running: isolated where the system allows, and without.
class PosixRunnerTest : public RunnerTest, public ::testing::WithParamInterface<bool> {
protected:
    PosixRunnerTest() {
        if (!GetParam() || isolation().available) {
            IsolationSupport support;
            support.available = GetParam();
            runner_ = make_posix_runner(support);
        }
    }
    void SetUp() override {
        if (GetParam()) {
            CASES_SKIP_UNLESS_ISOLATED();
        }
    }

    RunReport run(std::vector<std::string> command, RunLimits limits = normal_limits) {
        return RunnerTest::run(*runner_, std::move(command), limits);
    }

    std::unique_ptr<ProcessRunner> runner_;
};

TEST_P(PosixRunnerTest, WiresInputOutputErrorAndWorkingFolder) {
    const RunReport report =
        run({"/bin/sh", "-c", "pwd; cat; echo oops >&2; echo x > here; cat here; exit 3"});
    EXPECT_FALSE(report.signalled);
    EXPECT_EQ(report.exit_status, 3);
    EXPECT_EQ(report.stop, RunStop::none);
    EXPECT_EQ(testing::read_file(output()), work().string() + "\n3\n1 2 4 x\n");
    EXPECT_EQ(report.error_start, "oops\n");
    EXPECT_EQ(report.error_size, 5U);
    EXPECT_GT(report.peak_memory_bytes, 0U);
}

// The output file of one slot serves run after run: each run's capture is its own output, not
// what is left of a longer one before it.
TEST_P(PosixRunnerTest, EachCaptureHoldsItsOwnRunsOutputOnly) {
    for (const std::string output : {"a longer answer\n", "7\n", "", "2\n5 6\n"}) {
        const RunReport report = run({"/usr/bin/printf", output});
        EXPECT_EQ(report.exit_status, 0) << report.error_start;
        EXPECT_EQ(testing::read_file(this->output()), output);
    }
}

// Standard error survives a scratch space that takes no more bytes (a full disk): the solution's
// own account of its failure is what the verdict shows.
TEST_P(PosixRunnerTest, KeepsStandardErrorWhenTheScratchSpaceIsFull) {
    const RunReport report =
        runner_->run({{"/bin/sh", "-c", "echo no space here >&2; exit 2"}, work(), input(),
                      "/dev/full", normal_limits});
    EXPECT_EQ(report.exit_status, 2);
    EXPECT_EQ(report.error_start, "no space here\n");
}

TEST_P(PosixRunnerTest, StopsASpinOnItsCpuTime) {
    const RunReport report = run({fixture, "spin"}, patient_limits);
    EXPECT_EQ(report.stop, RunStop::cpu_time);
    EXPECT_GE(report.cpu_time, 300ms);
}

// Four children that spin and are never reaped: their CPU time is the run's.
TEST_P(PosixRunnerTest, CountsChildrenThatAreNeverReaped) {
    const RunReport report = run({adversary, "spinners"}, patient_limits);
    EXPECT_EQ(report.stop, RunStop::cpu_time);
    EXPECT_GE(report.cpu_time, 300ms);
}

// A parent that ignores SIGCHLD has its children reaped by the kernel at once, and their time
// reaches no parent's figure: the run's control group counts it, in each kind of group this
// machine has. A hundred pairs of 20 ms children under a limit of 1 s.
TEST_P(PosixRunnerTest, CountsChildrenThatTheKernelReaps) {
    const GroupPlaces own = own_group_places();
    const struct {
        const char* kind;
        GroupPlaces places;
    } table[] = {
        {"cgroup v2", {own.unified, own.pids, ""}},
        {"v1 cpuacct", {"", own.pids, own.cpuacct}},
    };
    RunLimits limits = patient_limits;
    limits.cpu_time = 1s;
    std::string missing;
    int counted = 0;
    for (const auto& row : table) {
        if (const auto groups = RunGroups::make(system_group_tree(), row.places, false);
            !groups->counts_cpu()) {
            missing += std::string(row.kind) + ": " + groups->missing_cpu() + "; ";
            continue;
        }
        IsolationSupport support;
        support.available = GetParam();
        const auto runner = make_posix_runner(support, row.places);
        ++counted;
        const RunReport report =
            RunnerTest::run(*runner, {adversary, "reaped-burners", "100"}, limits);
        EXPECT_EQ(report.stop, RunStop::cpu_time) << row.kind;
        EXPECT_GE(report.cpu_time, 1s) << row.kind;
    }
    if (counted == 0) {
        GTEST_SKIP() << "no control group counts them here: " << missing;
    }
}

// Without a PID namespace a child that leaves the command's process group outlives the init;
// where the runner has a control group, the group holds it and it is killed with the run, so
// that it is charged to no later run.
TEST(PlainRunnerTest, KillsWhatLeftTheProcessGroupWhereAGroupHoldsIt) {
    if (const std::string& why = testing::why_reaped_children_are_not_counted(); !why.empty()) {
        GTEST_SKIP() << "no control group holds a run here: " << why;
    }
    const TempFolder scratch;
    std::filesystem::create_directory(scratch.path() / "work");
    testing::write_file(scratch.path() / "in", "3\n1 2 4 ");
    const auto runner = make_posix_runner(IsolationSupport{});
    for (const char* how : {"session", "double-fork"}) {
        const std::string marker = "plain-survivor-" + std::string(how) + "-" +
                                   std::to_string(::getpid());
        const RunReport report =
            runner->run({{adversary, "survivor", how, marker}, scratch.path() / "work",
                         scratch.path() / "in", scratch.path() / "out", normal_limits});
        EXPECT_EQ(report.exit_status, 0) << how;
        EXPECT_TRUE(testing::processes_end_soon(adversary, marker)) << how << " survived";
    }
}

// A runner asked for without isolation runs without it, even right after a probe that found
// isolation and kept its runner for the next isolated one: the command is no PID namespace's
// second process.
TEST(PlainRunnerTest, StaysPlainRightAfterAProbe) {
    const TempFolder scratch;
    std::filesystem::create_directory(scratch.path() / "work");
    testing::write_file(scratch.path() / "in", "");
    probe_isolation();
    const auto runner = make_posix_runner(IsolationSupport{});
    const RunReport report =
        runner->run({{"/bin/sh", "-c", "test $$ -gt 2 && echo plain"}, scratch.path() / "work",
                     scratch.path() / "in", scratch.path() / "out", normal_limits});
    EXPECT_EQ(report.exit_status, 0) << report.error_start;
    EXPECT_EQ(testing::read_file(scratch.path() / "out"), "plain\n");
}

TEST_P(PosixRunnerTest, StopsASleepOnTheWallClock) {
    const RunReport report = run({fixture, "sleep"}, sleep_limits);
    EXPECT_EQ(report.stop, RunStop::wall_time);
    EXPECT_LT(report.cpu_time, 300ms);
}

// Two children of 40 MiB each, under a limit of 64: the run's memory is their sum.
TEST_P(PosixRunnerTest, StopsTheRunOnTheSumOfItsResidentSets) {
    const RunReport report = run({adversary, "touchers", "40"}, patient_limits);
    EXPECT_EQ(report.stop, RunStop::memory);
    EXPECT_GT(report.peak_memory_bytes, 64U << 20);
}

// Four processes that share 24 MiB under a limit of 64: the pages count once, not four times.
// (Room for each process's own pages besides, which a sanitizer build makes several MiB.)
TEST_P(PosixRunnerTest, ChargesASharedPageOnce) {
    const RunReport report = run({adversary, "sharers", "24"});
    EXPECT_EQ(report.stop, RunStop::none);
    EXPECT_EQ(testing::read_file(output()), right_answer());
    EXPECT_GT(report.peak_memory_bytes, 24U << 20);
    EXPECT_LT(report.peak_memory_bytes, 64U << 20);
}

// Pages shared at one look and written by each process after it: each process then holds its own
// copy, four times 24 MiB under a limit of 64, though no resident set grows.
TEST_P(PosixRunnerTest, CountsSharedPagesAgainOnceTheyAreWritten) {
    const RunReport report = run({adversary, "unsharers", "24"}, patient_limits);
    EXPECT_EQ(report.stop, RunStop::memory);
    EXPECT_GT(report.peak_memory_bytes, 64U << 20);
}

// Well below the limit too, the figure counts those pages once, within a sixteenth of the limit:
// not the four times 40 MiB and more that the resident sets sum to.
TEST_P(PosixRunnerTest, FiguresASharedPageOnceBelowTheLimit) {
    RunLimits roomy = normal_limits;
    roomy.memory_bytes = std::uint64_t{256} << 20;
    const RunReport report = run({adversary, "sharers", "40"}, roomy);
    EXPECT_EQ(report.stop, RunStop::none);
    EXPECT_GT(report.peak_memory_bytes, 40U << 20);
    EXPECT_LT(report.peak_memory_bytes, 120U << 20);
}

// Either capture, one byte past the cap, stops the run; the output file keeps that byte.
TEST_P(PosixRunnerTest, CapsEachCaptureOneBytePastTheLimit) {
    const RunReport flooded = run({fixture, "flood"});
    EXPECT_EQ(flooded.stop, RunStop::output);
    EXPECT_EQ(std::filesystem::file_size(output()), (1U << 20) + 1);
    const RunReport errors = run({"/bin/sh", "-c", "yes 7 >&2"});
    EXPECT_EQ(errors.stop, RunStop::output);
    EXPECT_EQ(errors.error_size, (1U << 20) + 1);
    std::string start;
    while (start.size() < kept_error_bytes) {
        start += "7\n";
    }
    EXPECT_EQ(errors.error_start, start) << "only the start is kept";
}

// Every pipe's room counts against the caller's pipe allowance, past which the kernel gives new
// pipes a page or two and a long answer crawls through them: a run that writes little keeps the
// kernel's default room in its captures, and one that fills its output capture gets it grown.
TEST_P(PosixRunnerTest, GrowsACaptureOnlyForARunThatFillsIt) {
    const auto rooms = [](const RunReport& report) {
        std::istringstream stated(report.error_start);
        std::pair<long, long> rooms{-1, -1};
        stated >> rooms.first >> rooms.second;
        return rooms;
    };
    const RunReport quiet = run({fixture, "rooms", "0"});
    const auto [output_room, error_room] = rooms(quiet);
    EXPECT_GT(output_room, 0) << quiet.error_start;
    EXPECT_LE(output_room, 1 << 16);
    EXPECT_GT(error_room, 0) << quiet.error_start;
    EXPECT_LE(error_room, 1 << 16);

    const RunReport loud = run({fixture, "rooms", std::to_string(1 << 20)});
    EXPECT_EQ(std::filesystem::file_size(output()), 1U << 20) << "the whole output, at the cap";
    EXPECT_LE(rooms(loud).second, 1 << 16) << "standard error stayed quiet";
    // Where this user's allowance is spent, the kernel refuses any pipe more room.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const bool can_grow = ::fcntl(ends[0], F_SETPIPE_SZ, 1 << 20) > 0;
    ::close(ends[0]);
    ::close(ends[1]);
    if (can_grow) {
        EXPECT_EQ(rooms(loud).first, 1 << 20) << loud.error_start;
    }
}

// The grader ignores SIGPIPE for itself; a solution that writes to a closed pipe dies of it, as
// it would anywhere else.
TEST_P(PosixRunnerTest, GivesTheCommandSigpipeAtItsDefault) {
    const RunReport report = run({"/bin/sh", "-c", "kill -PIPE $$"});
    EXPECT_TRUE(report.signalled);
    EXPECT_EQ(report.signal, SIGPIPE);
}

// The memory figure is the command's own from its exec on, as /usr/bin/time has it of the
// command alone, however much memory the grader holds (here 128 MiB, touched).
TEST_P(PosixRunnerTest, ChargesTheRunItsOwnMemoryOnly) {
    std::vector<char> held(128 << 20, 1);
    const TempFolder where;
    const auto alone = testing::run_program(
        "/usr/bin/time",
        [&] {
            testing::RunOptions options(where.path(), {"-f", "%M", adversary, "hold", "8"});
            options.standard_input = input();
            return options;
        }());
    const std::uint64_t alone_bytes = std::stoull(alone.standard_error) * 1024;
    const RunReport report = run({adversary, "hold", "8"});
    EXPECT_EQ(testing::read_file(output()), right_answer());
    EXPECT_NEAR(static_cast<double>(report.peak_memory_bytes), static_cast<double>(alone_bytes),
                static_cast<double>(alone_bytes) * 0.05)
        << "held " << held.size();
}

TEST_P(PosixRunnerTest, FailsOnACommandThatCannotStart) {
    const struct {
        std::string command;
        std::string message;
    } table[] = {
        {"no-such-command-here", "cannot run no-such-command-here: No such file or directory"},
        {input().string(), "cannot run " + input().string() +
                               ": Permission denied; it lacks its run bit: chmod +x " +
                               input().string()},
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

INSTANTIATE_TEST_SUITE_P(Ways, PosixRunnerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Isolated" : "Plain");
                         });

// What only an isolated run guarantees.
class IsolatedRunnerTest : public RunnerTest {
protected:
    void SetUp() override {
        CASES_SKIP_UNLESS_ISOLATED();
        runner_ = make_posix_runner(isolation());
    }

    RunReport run(std::vector<std::string> command, RunLimits limits = normal_limits,
                  std::vector<std::filesystem::path> hidden = {}) {
        return RunnerTest::run(*runner_, std::move(command), limits, std::move(hidden));
    }

    std::unique_ptr<ProcessRunner> runner_;
};

// However a child leaves its parent's session or group, it is gone when the run returns.
TEST_F(IsolatedRunnerTest, NothingOutlivesTheRun) {
    for (const char* how : {"session", "group", "grader-group", "double-fork"}) {
        const std::string marker = "survivor-" + std::string(how) + "-" + std::to_string(::getpid());
        const RunReport report = run({adversary, "survivor", how, marker});
        EXPECT_EQ(report.exit_status, 0) << how;
        EXPECT_FALSE(testing::process_running(adversary, marker)) << how << " survived";
        EXPECT_EQ(testing::read_file(output()), right_answer()) << how;
    }
}

// Processes and threads at once, the command included: past the limit the kernel refuses them.
TEST_F(IsolatedRunnerTest, HoldsTheProcessLimit) {
    CASES_SKIP_UNLESS_PROCESS_LIMIT();
    RunLimits limits = normal_limits;
    limits.processes = 8;
    for (const char* mode : {"bomb", "threads"}) {
        const RunReport report = run({adversary, mode}, limits);
        EXPECT_FALSE(report.signalled) << mode;
        EXPECT_EQ(report.exit_status, 7) << mode << ": 7 more besides the command";
    }
}

// A hidden file reads as empty and a hidden folder shows nothing but what the command names in
// it (here the script that runs); the input names no file.
TEST_F(IsolatedRunnerTest, HidesWhatItIsToldToAndNamesNoInputFile) {
    const TempFolder cases_folder;
    const TempFolder elsewhere;
    testing::write_file(cases_folder.path() / ".1.out", "secret answer");
    testing::write_file(elsewhere.path() / "capture", "another secret");
    const std::string folder = cases_folder.path().string();
    testing::write_file(cases_folder.path() / "solution.sh",
                        "cat " + folder + "/.1.out; cat " + elsewhere.path().string() +
                            "/capture; ls -A " + folder +
                            "; readlink /proc/self/fd/0; echo visible\n");
    const RunReport report = run({"/bin/sh", folder + "/solution.sh"}, normal_limits,
                                 {cases_folder.path(), elsewhere.path() / "capture"});
    EXPECT_EQ(report.exit_status, 0) << report.error_start;
    EXPECT_EQ(testing::read_file(output()), "solution.sh\n/memfd:case input (deleted)\nvisible\n");
}

// The system is read-only to the run, beside its working folder and its own /tmp, which start
// empty in every run.
TEST_F(IsolatedRunnerTest, WritesOnlyIntoItsOwnFolders) {
    const TempFolder outside;
    const std::string target = (outside.path() / "written").string();
    for (int round = 0; round < 2; ++round) {
        const RunReport report =
            run({"/bin/sh", "-c",
                 "ls -A; test -e /tmp/there && echo stale; touch " + target +
                     " 2>/dev/null || echo refused; touch here /tmp/there && echo written"});
        EXPECT_EQ(report.exit_status, 0) << report.error_start;
        EXPECT_EQ(testing::read_file(output()), "refused\nwritten\n") << "round " << round;
    }
    EXPECT_TRUE(outside.names().empty());
    EXPECT_TRUE(std::filesystem::is_empty(work())) << "the working folder is private";
}

// A process outside the run cannot be named from inside it, the grader included.
TEST_F(IsolatedRunnerTest, CannotSignalOutsideTheRun) {
    const pid_t bystander = ::fork();
    if (bystander == 0) {
        ::pause();
        ::_exit(0);
    }
    const RunReport report = run({adversary, "signal", std::to_string(bystander)});
    EXPECT_EQ(testing::read_file(output()), right_answer());
    EXPECT_TRUE(testing::process_alive(bystander)) << "the bystander was killed";
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
}

// The command is root of its namespace with no capability to use, none to gain by an exec (the
// bounding and ambient sets empty) and no privilege to gain at all, under the filter of its calls.
TEST_F(IsolatedRunnerTest, HoldsNoCapabilityAndCanGainNone) {
    const RunReport report = run({"/bin/sh", "-c",
                                  "grep -E '^(Cap(Prm|Eff|Bnd|Amb)|NoNewPrivs|Seccomp):' "
                                  "/proc/self/status"});
    EXPECT_EQ(report.exit_status, 0) << report.error_start;
    EXPECT_EQ(testing::read_file(output()),
              "CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\n"
              "CapBnd:\t0000000000000000\nCapAmb:\t0000000000000000\n"
              "NoNewPrivs:\t1\nSeccomp:\t2\n");
}

TEST_F(IsolatedRunnerTest, HasNoNetworkButALoopbackOfItsOwn) {
    const testing::LoopbackListener listener;
    const RunReport report = run({adversary, "network", std::to_string(listener.port())});
    EXPECT_EQ(report.exit_status, 0);
    EXPECT_EQ(testing::read_file(output()), right_answer());
}

// Each run's init is made ahead of it, for a plan like the last; a run of another set-up gets one
// of its own: here the private folders' size and the shared memory bound follow each run's memory
// limit, and a file outside /tmp shows in the runs that do not hide it, whatever came before.
TEST_F(IsolatedRunnerTest, EachRunIsSetUpForItsOwnPlan) {
    const std::filesystem::path folder =
        std::filesystem::current_path() / ("set-up-" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    testing::write_file(folder / "file", "shown\n");
    const std::string script = "echo $(($(stat -f -c '%b*%S' /tmp))) "
                               "$(cat /proc/sys/kernel/shmmax); cat \"$1/file\"; echo end";
    const struct {
        std::uint64_t memory_mib;
        bool hidden;
    } table[] = {{64, true}, {64, true}, {128, true}, {128, false}, {64, true}, {128, false}};
    for (const auto& row : table) {
        RunLimits limits = normal_limits;
        limits.memory_bytes = row.memory_mib << 20;
        std::vector<std::filesystem::path> hidden;
        if (row.hidden) {
            hidden.push_back(folder / "file");
        }
        const RunReport report =
            run({"/bin/sh", "-c", script, "sh", folder.string()}, limits, hidden);
        const std::string bytes = std::to_string(limits.memory_bytes);
        EXPECT_EQ(testing::read_file(output()),
                  bytes + " " + bytes + "\n" + (row.hidden ? "" : "shown\n") + "end\n")
            << row.memory_mib << " MiB, " << (row.hidden ? "hidden: " : "shown: ")
            << report.error_start;
    }
    std::filesystem::remove_all(folder);
}

// The next run's init is made while the current run goes, in namespaces of its own: the current
// run neither sees it nor reaches it, and what it leaves in its private folders, its working
// folder's layer and its System V IPC, written once that init is made, is not the next run's.
TEST_F(IsolatedRunnerTest, TheNextRunsInitIsOutOfReach) {
    const RunReport first = run(
        {"/bin/sh", "-c",
         "sleep 0.3; touch /tmp/left /dev/shm/left left; ipcmk -Q >/dev/null; "
         "grep -h . /proc/[0-9]*/comm | grep -c run-idle; kill -9 -1"});
    EXPECT_EQ(testing::read_file(output()), "0\n") << first.error_start;
    const RunReport next = run({"/bin/sh", "-c",
                                "ls -A /tmp /dev/shm . | grep -c left; "
                                "ipcs -q | grep -c '^0x'"});
    EXPECT_EQ(testing::read_file(output()), "0\n0\n") << next.error_start;
}

// A runner's last run has no init made ahead for a next one, which its end would only kill and
// wait for; a run after it still runs. Also for a runner told so before its first run made it.
TEST_F(IsolatedRunnerTest, NoInitIsMadeAheadAfterTheLastRun) {
    for (const bool on_first_use : {false, true}) {
        runner_ = on_first_use ? make_posix_runner_on_first_use(isolation())
                               : make_posix_runner(isolation());
        runner_->next_run_is_last();
        // Long enough for the spawner to make the next run's init, if it made one.
        const RunReport last = run({"/bin/sh", "-c", "sleep 0.3; echo last"});
        EXPECT_EQ(testing::read_file(output()), "last\n") << last.error_start;
        for (const pid_t process : testing::descendants(::getpid())) {
            EXPECT_NE(testing::process_name(process), "run-idle")
                << process << (on_first_use ? ", made on first use" : "");
        }
        const RunReport after = run({"/bin/sh", "-c", "echo after"});
        EXPECT_EQ(testing::read_file(output()), "after\n") << after.error_start;
        runner_.reset();
    }
}

// When a runner ends, after a run or a failure, nothing it started is left, not even a zombie:
// not its spawner, nor the last run's init, nor the inits made ahead for the next run, which are
// killed rather than waited for.
TEST_F(IsolatedRunnerTest, NothingOfARunnerOutlivesIt) {
    const struct {
        const char* name;
        std::vector<std::string> command;
        bool fails;
        bool ended_first; // told that no run comes, then destroyed, as a grading's worker does
    } table[] = {
        {"a run", {fixture, "loose"}, false, false},
        {"a command that cannot start", {"no-such-command-here"}, true, false},
        {"a run, then the end of the runs", {fixture, "loose"}, false, true},
    };
    for (const auto& row : table) {
        runner_ = make_posix_runner(isolation());
        try {
            run(row.command);
            EXPECT_FALSE(row.fails) << row.name;
        } catch (const Failure& failure) {
            EXPECT_TRUE(row.fails) << row.name << ": " << failure.what();
        }
        const std::vector<pid_t> started = testing::descendants_once_named(::getpid(), "run-idle");
        EXPECT_FALSE(started.empty()) << row.name << ": no init made ahead";
        if (row.ended_first) {
            runner_->end_runs();
        }
        runner_.reset();
        for (const pid_t process : started) {
            EXPECT_TRUE(testing::process_reaped(process))
                << row.name << ": " << testing::process_name(process) << " " << process
                << " is left";
        }
    }
}

// Runners live side by side, one thread each, as grade-solution --jobs uses them: made in that
// thread, or made in this one and started by their thread's first run.
TEST_F(IsolatedRunnerTest, RunnersRunAtOnce) {
    for (const bool on_first_use : {false, true}) {
        std::vector<std::unique_ptr<ProcessRunner>> runners(4);
        if (on_first_use) {
            for (auto& runner : runners) {
                runner = make_posix_runner_on_first_use(isolation());
            }
        }
        std::vector<std::thread> threads;
        std::vector<std::string> outputs(runners.size());
        for (std::size_t index = 0; index < outputs.size(); ++index) {
            threads.emplace_back([&, index] {
                const TempFolder own;
                std::filesystem::create_directory(own.path() / "work");
                if (!runners[index]) {
                    runners[index] = make_posix_runner(isolation());
                }
                for (int round = 0; round < 2; ++round) {
                    runners[index]->run({{adversary, "hold", "1"}, own.path() / "work", input(),
                                         own.path() / "out", normal_limits});
                    outputs[index] += testing::read_file(own.path() / "out");
                }
                if (!on_first_use) {
                    runners[index].reset(); // before its spawner ends with this thread
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        for (const std::string& text : outputs) {
            EXPECT_EQ(text, right_answer() + right_answer()) << on_first_use;
        }
    }
}

} // namespace
} // namespace cases
