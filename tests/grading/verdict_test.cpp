// Verdicts from what the runner measured, and the report lines.
#include "grading/json_report.hpp"
#include "grading/verdict.hpp"

#include <csignal>
#include <gtest/gtest.h>

namespace cases {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The rows of Endings sit on and just past these numbers: 300 ms of CPU time, 1.3 s of wall clock,
// 64 << 20 = 67108864 bytes and an output cap of 1000. A change here moves the edges, so the rows
// must change with it.
const RunLimits limits{milliseconds(300), milliseconds(1300), 64 << 20, 1000};

// 20 ms and 3 MiB lie far below both sets of limits, so a row gets a verdict only from what it
// changes. The same figures show up in expected text as "0.02 s" and "3.0 MiB".
RunReport exited(int status) {
    RunReport report;
    report.exit_status = status;
    report.cpu_time = milliseconds(20);
    report.peak_memory_bytes = 3 << 20;
    return report;
}

// Built on exited(0), so the exit status stays 0 and only the signal marks the bad ending. `stop`
// tells a kill by the runner for a limit from a signal that came another way, which the signal
// number alone cannot do.
RunReport killed(int signal, RunStop stop = RunStop::none) {
    RunReport report = exited(0);
    report.signalled = true;
    report.signal = signal;
    report.stop = stop;
    return report;
}

// Takes the report by value and returns it, so the helpers nest: with_memory(with_cpu(killed(...),
// ...), ...) changes two figures of one ending.
RunReport with_cpu(RunReport report, microseconds cpu) {
    report.cpu_time = cpu;
    return report;
}

RunReport with_memory(RunReport report, std::uint64_t bytes) {
    report.peak_memory_bytes = bytes;
    return report;
}

struct Ending {
    const char* name;
    RunReport report;
    // The two counts are for standard output and standard error, held to the cap separately: 1000
    // and 1000 passes, 0 and 1001 does not. The text is what a runtime error quotes from standard
    // error.
    RunTraces traces;
    std::string verdict; // "" when the output decides
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Ending.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Ending& row, std::ostream* out) {
    *out << row.name;
}

class VerdictOfEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(VerdictOfEnding, NamesTheFirstLimitOrFault) {
    const Ending& row = GetParam();
    const auto verdict = verdict_of_ending(row.report, limits, row.traces);
    EXPECT_EQ(verdict ? verdict->description() : "", row.verdict);
}

// Limits are inclusive: 300 ms passes and 301 ms fails, 64 MiB passes and one byte more fails.
// When several apply, memory wins over time, time over output, and output over the exit status or
// signal. The stop reason or SIGXCPU is enough by itself: StoppedOnCpu shows only 20 ms of CPU
// time and still exceeds the time limit. Only a wall clock stop explains itself, since its CPU
// figure would look harmless.
INSTANTIATE_TEST_SUITE_P(
    Endings, VerdictOfEnding,
    ::testing::Values(
        Ending{"CleanExit", exited(0), RunTraces{}, ""},
        Ending{"CpuAtTheLimit", with_cpu(exited(0), milliseconds(300)), RunTraces{}, ""},
        Ending{"OutputAtTheCap", exited(0), RunTraces{1000, 1000, ""}, ""},
        Ending{"CpuOverTheLimit", with_cpu(exited(0), milliseconds(301)), RunTraces{},
               "time limit exceeded"},
        Ending{"StoppedOnCpu", killed(SIGKILL, RunStop::cpu_time), RunTraces{},
               "time limit exceeded"},
        Ending{"StoppedOnTheWallClock", killed(SIGKILL, RunStop::wall_time), RunTraces{},
               "time limit exceeded: stopped after 1.3 s of wall clock (0.02 s CPU)"},
        Ending{"KernelCpuLimit", killed(SIGXCPU), RunTraces{}, "time limit exceeded"},
        Ending{"StoppedOnMemory", killed(SIGKILL, RunStop::memory), RunTraces{},
               "memory limit exceeded"},
        Ending{"PeakAtTheLimit", with_memory(exited(0), 64 << 20), RunTraces{}, ""},
        Ending{"PeakOverTheLimit", with_memory(exited(0), (64 << 20) + 1), RunTraces{},
               "memory limit exceeded"},
        Ending{
            "MemoryBeforeTime",
            with_memory(with_cpu(killed(SIGKILL, RunStop::cpu_time), milliseconds(400)), 100 << 20),
            RunTraces{}, "memory limit exceeded"},
        Ending{"KilledOnTheOutputCap", killed(SIGXFSZ), RunTraces{1001, 0, ""},
               "output limit exceeded"},
        Ending{"WriteFailedAtTheCap", exited(1), RunTraces{1001, 0, "write failed"},
               "output limit exceeded"},
        Ending{"ErrorOverTheCap", exited(0), RunTraces{0, 1001, ""}, "output limit exceeded"},
        Ending{"TimeBeforeOutput", killed(SIGKILL, RunStop::wall_time), RunTraces{1001, 0, ""},
               "time limit exceeded: stopped after 1.3 s of wall clock (0.02 s CPU)"},
        Ending{"NonZeroExit", exited(3), RunTraces{}, "runtime error: exit status 3"},
        Ending{"NonZeroExitWithError", exited(3), RunTraces{0, 10, "bad input"},
               "runtime error: exit status 3 (standard error: bad input)"},
        Ending{"Signal", killed(SIGSEGV), RunTraces{0, 10, "about to crash"},
               "runtime error: killed by SIGSEGV (standard error: about to crash)"},
        Ending{"UnnamedSignal", killed(77), RunTraces{}, "runtime error: killed by signal 77"}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// The summary prints the CPU and memory limits from here, as "of 2.00 s" and "of 256 MiB". The 6 s
// of wall clock agree with the text that sleeper() carries.
const RunLimits two_seconds{std::chrono::seconds(2), std::chrono::seconds(6), 256 << 20, 0};

// With no CPU time at all, this case would rank as the fastest if the summary compared CPU figures
// alone.
CaseResult sleeper(std::string name) {
    return {std::move(name),
            {VerdictKind::time_limit_exceeded, "stopped after 6.0 s of wall clock (0.00 s CPU)"},
            with_cpu(killed(SIGKILL, RunStop::wall_time), microseconds(0))};
}

// Byte counts are chosen for their rounding: 3251000 / 1048576 is 3.1004, printed as 3.1, and
// 73610035 / 1048576 is just under 70.2. Case 19 repeats the 840 ms of case 17 to make the tie
// that the summary has to break, and keeps the default 3 MiB.
const std::vector<CaseResult> results = {
    {"16", {VerdictKind::accepted, ""}, with_memory(with_cpu(exited(0), milliseconds(20)), 3251000)},
    {"17",
     {VerdictKind::wrong_answer, "line 2, token 3: '1203', expected '1207'"},
     with_memory(with_cpu(exited(0), milliseconds(840)), 73610035)},
    {"19", {VerdictKind::time_limit_exceeded, ""}, with_cpu(killed(SIGKILL), milliseconds(840))},
};

TEST(ReportLines, EveryCaseLineCarriesTheRunsFigures) {
    EXPECT_EQ(case_line(results[0]), "case 16: accepted, 0.02 s, 3.1 MiB");
    EXPECT_EQ(case_line(results[1]),
              "case 17: wrong answer: line 2, token 3: '1203', expected '1207', 0.84 s, 70.2 MiB");
    // An empty detail leaves no second colon after the verdict.
    EXPECT_EQ(case_line(results[2]), "case 19: time limit exceeded, 0.84 s, 3.0 MiB");
    // The detail already gives the CPU time, so the line goes straight on to the memory without a
    // separate seconds figure.
    EXPECT_EQ(case_line(sleeper("20")),
              "case 20: time limit exceeded: stopped after 6.0 s of wall clock (0.00 s CPU), "
              "3.0 MiB");
}

TEST(ReportLines, SummaryNamesTheSlowestAndTheLargest) {
    // Ties go to the lower case number.
    EXPECT_EQ(summary_line(results, two_seconds),
              "1 of 3 accepted; slowest: case 17, 0.84 s of 2.00 s; most memory: case 17, 70.2 "
              "MiB of 256 MiB");
    // A run stopped by the wall clock took longer than any other, whatever its CPU time.
    std::vector<CaseResult> with_sleepers = results;
    // Two equal sleepers make a tie again, and case 20 is named because it is the lower. Their 3
    // MiB leave case 17 the largest.
    with_sleepers.push_back(sleeper("20"));
    with_sleepers.push_back(sleeper("21"));
    EXPECT_EQ(summary_line(with_sleepers, two_seconds),
              "1 of 5 accepted; slowest: case 20, stopped after 6.0 s of wall clock; most memory: "
              "case 17, 70.2 MiB of 256 MiB");
}

TEST(SolutionVerdict, IsThatOfTheFirstCaseNotAccepted) {
    EXPECT_EQ(solution_verdict(results), VerdictKind::wrong_answer);
    // The same three cases with 19 moved ahead of 17: the position in the list decides, not the
    // case number or the kind of verdict.
    EXPECT_EQ(solution_verdict({results[0], results[2], results[1]}),
              VerdictKind::time_limit_exceeded);
    EXPECT_EQ(solution_verdict({results[0]}), VerdictKind::accepted);
    const std::string prefix = summary_line(results, two_seconds);
    // The expected verdict only adds a suffix, so the rest of the line must equal the one made
    // without it.
    EXPECT_EQ(summary_line(results, two_seconds, VerdictKind::wrong_answer),
              prefix + "; as expected");
    EXPECT_EQ(summary_line(results, two_seconds, VerdictKind::accepted),
              prefix + "; expected accepted, got wrong-answer");
}

TEST(SolutionVerdict, OptionNamesReadBack) {
    for (const char* name : {"accepted", "wrong-answer", "time-limit-exceeded",
                             "memory-limit-exceeded", "output-limit-exceeded", "runtime-error"}) {
        const auto kind = parse_verdict_option(name);
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(kind) << name;
        EXPECT_EQ(verdict_option_name(*kind), name);
    }
    // Matching is exact: no capitals, underscores, blanks or short forms. The underscore spelling
    // belongs to the JSON names, checked below.
    for (const char* name : {"", "Accepted", "wrong_answer", "wrong answer", "tle"}) {
        EXPECT_FALSE(parse_verdict_option(name)) << name;
    }
    EXPECT_EQ(verdict_json_name(VerdictKind::memory_limit_exceeded), "memory_limit_exceeded");
}

TEST(JsonReport, OneObjectPerCaseAndASummary) {
    // JSON carries the unrounded quotient, 3251000 / 1048576, where the text line says 3.1. An
    // empty detail is left out as a key, not written as "".
    EXPECT_EQ(case_json_line(results[0]),
              R"j({"case":"16","verdict":"accepted","cpu_seconds":0.02,"memory_mib":3.1003952026367188})j");
    EXPECT_EQ(case_json_line(results[1]),
              R"j({"case":"17","verdict":"wrong_answer","cpu_seconds":0.84,"memory_mib":70.19999980926514,)j"
              R"j("detail":"line 2, token 3: '1203', expected '1207'"})j");
    // The raw strings need the delimiter j, since the text holds a parenthesis followed by a
    // quote, which would end a plain raw string early.
    EXPECT_EQ(case_json_line(sleeper("20")),
              R"j({"case":"20","verdict":"time_limit_exceeded","cpu_seconds":0.0,"memory_mib":3.0,)j"
              R"j("detail":"stopped after 6.0 s of wall clock (0.00 s CPU)","stopped_by_wall_clock":true})j");
    // Only a stop by the wall clock says so, not one on the CPU time or the memory.
    for (const RunStop stop : {RunStop::cpu_time, RunStop::memory}) {
        const CaseResult stopped{"18", {VerdictKind::time_limit_exceeded, ""},
                                 killed(SIGKILL, stop)};
        EXPECT_EQ(case_json_line(stopped).find("stopped_by_wall_clock"), std::string::npos)
            << case_json_line(stopped);
    }
    CaseResult strange = results[1];
    // The byte ff cannot occur in UTF-8. It must come out as the replacement character U+FFFD, the
    // bytes ef bf bd, or the line would not be valid JSON text; the quotes around it are escaped.
    strange.verdict = {VerdictKind::runtime_error, "exit status 1 (standard error: \"\xff\")"};
    EXPECT_NE(case_json_line(strange).find(
                  "\"detail\":\"exit status 1 (standard error: \\\"\xef\xbf\xbd\\\")\""),
              std::string::npos)
        << case_json_line(strange);
    // Without an expected verdict both "expected" and "as_expected" are absent, not null or false.
    EXPECT_EQ(summary_json_line(results, std::nullopt),
              R"j({"accepted":1,"cases":3,"verdict":"wrong_answer"})j");
    EXPECT_EQ(summary_json_line(results, VerdictKind::accepted),
              R"j({"accepted":1,"cases":3,"verdict":"wrong_answer","expected":"accepted",)j"
              R"j("as_expected":false})j");
}

} // namespace
} // namespace cases
