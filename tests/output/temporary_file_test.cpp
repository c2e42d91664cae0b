/*
 * Follows a TemporaryFile from its creation beside the target through write to commit or
 * commit_new, and checks that ending early removes it. FaultyFileSystem makes one chosen step
 * fail, after which the tests look at the folder for leftovers and at the target for its old
 * bytes. commit replaces what holds the name, while commit_new gives way to it. Once committed, an
 * object refuses further writes and commits.
 */
#include "failure.hpp"
#include "output/temporary_file.hpp"
#include "support/faulty_file_system.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::FaultyFileSystem;
using testing::FileStep;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using Names = std::vector<std::string>;

struct FailingStep {
    const char* name;
    FileStep step;
    const char* message_start;
};

void PrintTo(const FailingStep& row, std::ostream* out) {
    *out << row.name;
}

class FailingStepTest : public ::testing::TestWithParam<FailingStep> {};

TEST_P(FailingStepTest, FailsNamingTheFileAndLeavesTheTargetAsItWas) {
    const TempFolder folder;
    const auto target = folder.path() / ".16.out";
    write_file(target, "old content");
    // The 0 means that no signal is raised; the error code is what makes the step fail.
    FaultyFileSystem files(
        {".16.out", GetParam().step, 0, std::make_error_code(std::errc::io_error)});
    std::string message = "no failure";
    try {
        // Constructed inside the try, as the create step already fails here. For later steps the
        // unwinding destroys the file before the folder is checked.
        TemporaryFile file(target, ".16.out", files);
        file.write("new content");
        file.commit();
    } catch (const Failure& failure) {
        message = failure.what();
    }
    const std::string start = GetParam().message_start;
    EXPECT_EQ(message.rfind(start, 0), 0U) << message;
    // Each expected start ends in ": ", so a longer message means that some reason follows.
    EXPECT_GT(message.size(), start.size()) << "no reason given";
    EXPECT_EQ(folder.names(), Names{".16.out"});
    EXPECT_EQ(read_file(target), "old content");
}

// A failed close is reported as a failed write, because a system may report lost data only then.
// It comes before the rename, so the target is still untouched.
INSTANTIATE_TEST_SUITE_P(
    TemporaryFile, FailingStepTest,
    ::testing::Values(FailingStep{"Create", FileStep::create, "cannot create .16.out: "},
                      FailingStep{"Write", FileStep::write, "cannot write .16.out: "},
                      FailingStep{"Close", FileStep::close, "cannot write .16.out: "},
                      FailingStep{"Rename", FileStep::rename, "cannot replace .16.out: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemporaryFile, AWriteAfterTheCommitFailsAndReachesNoOtherFile) {
    const TempFolder folder;
    TemporaryFile first(folder.path() / ".16.in", ".16.in");
    first.write("first");
    first.commit();
    // The next file is likely to get the descriptor that the commit closed.
    TemporaryFile second(folder.path() / ".16.out", ".16.out");
    // Had `first` kept its old descriptor number, "stray" could land in .16.out ahead of "second".
    EXPECT_THROW(first.write("stray"), Failure);
    EXPECT_THROW(first.commit(), Failure);
    second.write("second");
    second.commit();
    EXPECT_EQ(read_file(folder.path() / ".16.in"), "first");
    EXPECT_EQ(read_file(folder.path() / ".16.out"), "second");
    EXPECT_EQ(folder.names(), (Names{".16.in", ".16.out"}));
}

TEST(TemporaryFile, GoingOutOfScopeUncommittedRollsBack) {
    const TempFolder folder;
    {
        TemporaryFile file(folder.path() / ".16.in", ".16.in");
        file.write("never committed");
        // Shows that the temporary file did exist, so the empty folder below proves a removal.
        EXPECT_EQ(folder.names().size(), 1U);
    }
    EXPECT_TRUE(folder.names().empty());
}

// A new file takes a free name, and leaves a taken one as it was with no temporary file beside it.
TEST(TemporaryFile, ANewFileNeverReplacesOne) {
    const TempFolder folder;
    TemporaryFile fresh(folder.path() / ".1.in", ".1.in");
    fresh.write("fresh");
    EXPECT_TRUE(fresh.commit_new());
    EXPECT_EQ(read_file(folder.path() / ".1.in"), "fresh");

    TemporaryFile late(folder.path() / ".1.in", ".1.in");
    late.write("late");
    // A taken name is an ordinary result, returned as false, not a Failure.
    EXPECT_FALSE(late.commit_new());
    EXPECT_EQ(read_file(folder.path() / ".1.in"), "fresh");
    // `late` is still in scope, so commit_new itself must have removed the temporary file, not the
    // destructor.
    EXPECT_EQ(folder.names(), Names{".1.in"});
}

} // namespace
} // namespace cases
