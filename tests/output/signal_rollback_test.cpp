// A run of the generator ended by a signal at a moment the test chooses, in a child process: it
// must end by that signal, with no temporary file and only complete case files left.
#include "generator/case_generator.hpp"
#include "output/signal_rollback.hpp"
#include "support/faulty_file_system.hpp"
#include "support/fresh_draws.hpp"
#include "support/memory_output.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace cases {
namespace {

using testing::FaultyFileSystem;
using testing::FileFault;
using testing::FileStep;
using testing::TempFolder;
using Names = std::vector<std::string>;

// The files of an uninterrupted run, in the order they are written.
const std::vector<std::pair<std::string, std::string>>& clean_run() {
    static const auto writes = [] {
        testing::MemoryOutput output;
        generate_cases(*testing::fresh_default_draws(), output);
        return output.writes;
    }();
    return writes;
}

// Runs the generator as gen-cases does, with `fault` in its file system; returns only if no
// signal ended it.
void generate_with(const std::filesystem::path& folder, const FileFault& fault) {
    install_signal_rollback();
    FaultyFileSystem files(fault);
    FolderOutput output(folder, files);
    generate_cases(*testing::fresh_default_draws(), output);
}

// The first `count` files of the clean run, each with the clean run's bytes, and nothing else.
void expect_clean_files(const TempFolder& folder, std::size_t count) {
    Names expected;
    for (const auto& [name, content] : clean_run()) {
        if (expected.size() == count) {
            break;
        }
        expected.push_back(name);
        EXPECT_EQ(testing::read_file(folder.path() / name), content) << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.names(), expected);
}

struct Interruption {
    const char* name;
    int signal;
    FileStep step;
    const char* file;
    std::size_t files_left; // a rename holds its signal until the file is in place
};

void PrintTo(const Interruption& row, std::ostream* out) {
    *out << row.name;
}

// The child of a death test must share this process's folder, not rebuild the test from the start.
class GeneratorInChild : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

class SignalRollback : public GeneratorInChild,
                       public ::testing::WithParamInterface<Interruption> {};

TEST_P(SignalRollback, EndsByTheSignalLeavingOnlyCompleteCaseFiles) {
    const Interruption& row = GetParam();
    clean_run();
    const TempFolder folder;
    // At its default, whatever the test was started with: a suite started in the background by
    // a shell without job control has SIGINT ignored, which the generator rightly keeps.
    EXPECT_EXIT(
        {
            std::signal(row.signal, SIG_DFL);
            generate_with(folder.path(), {row.file, row.step, row.signal, {}});
        },
        ::testing::KilledBySignal(row.signal), "");
    expect_clean_files(folder, row.files_left);
}

INSTANTIATE_TEST_SUITE_P(
    GenerateCases, SignalRollback,
    ::testing::Values(
        Interruption{"InterruptWhileWritingTheFirstFile", SIGINT, FileStep::write, ".16.in", 0},
        Interruption{"TerminateDuringACreate", SIGTERM, FileStep::create, ".23.in", 14},
        Interruption{"HangUpAtTheLastClose", SIGHUP, FileStep::close, ".30.out", 29},
        Interruption{"HangUpDuringTheLastRename", SIGHUP, FileStep::rename, ".30.out", 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeneratorInChild, ASignalIgnoredOnEntryStaysIgnored) {
    clean_run();
    const TempFolder folder;
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN); // as under nohup
            generate_with(folder.path(), {".16.in", FileStep::write, SIGHUP, {}});
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    expect_clean_files(folder, clean_run().size());
}

} // namespace
} // namespace cases
