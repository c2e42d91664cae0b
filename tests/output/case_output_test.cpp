/*
 * Runs FolderOutput::replace on real temporary folders and checks the bytes and names left on
 * disk. New content is prepared in a temporary sibling and then takes the target's name, so a
 * reader finds the old file or the whole new one. When that fails, failure_replacing turns the
 * Failure into its message, which the tests match only up to the colon because the reason after it
 * varies. The tests that use process ids and symbolic links are built only outside Windows.
 */
#include "failure.hpp"
#include "output/case_output.hpp"
#include "output/temporary_file.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace cases {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using Names = std::vector<std::string>;

TEST(FolderOutput, CreatesAndReplacesWholeFilesWithoutLeavingTemporaries) {
    const TempFolder folder;
    FolderOutput output(folder.path());
    output.replace(".16.in", "first");
    EXPECT_EQ(read_file(folder.path() / ".16.in"), "first");
    // Longer than its replacement on purpose: overwriting in place without truncating would leave
    // the old tail after "new".
    write_file(folder.path() / ".16.out", "an older and much longer content");
    output.replace(".16.out", "new");
    EXPECT_EQ(read_file(folder.path() / ".16.out"), "new");
    // Empty content still has to replace the file, not be skipped as nothing to write.
    output.replace(".16.out", "");
    EXPECT_EQ(read_file(folder.path() / ".16.out"), "");
    EXPECT_EQ(folder.names(), (Names{".16.in", ".16.out"}));
}

// The message of the Failure that replacing `name` throws, or "no failure".
std::string failure_replacing(FolderOutput& output, const std::string& name) {
    try {
        output.replace(name, "content");
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(FolderOutput, AFolderInTheWayFailsNamingTheFileAndLeavesNothingBehind) {
    const TempFolder folder;
    // A file cannot be renamed over a folder, so this fails at the last step, when the temporary
    // file already exists and has to be removed.
    std::filesystem::create_directory(folder.path() / ".17.out");
    FolderOutput output(folder.path());
    const std::string message = failure_replacing(output, ".17.out");
    EXPECT_EQ(message.rfind("cannot replace .17.out: ", 0), 0U) << message;
    EXPECT_EQ(folder.names(), (Names{".17.out"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / ".17.out"));
}

TEST(FolderOutput, AMissingFolderFailsNamingTheFile) {
    const TempFolder folder;
    FolderOutput output(folder.path() / "gone");
    const std::string message = failure_replacing(output, ".16.in");
    EXPECT_EQ(message.rfind("cannot create .16.in: ", 0), 0U) << message;
}

#ifndef _WIN32
TEST(FolderOutput, ATemporaryNameAlreadyTakenIsSkippedAndLeftAlone) {
    const TempFolder folder;
    const auto target = folder.path() / ".16.in";
    // Attempt 0 with this process's id is the name that replace would try first, so the output is
    // forced on to another one.
    const auto taken = temporary_sibling(target, static_cast<unsigned long>(::getpid()), 0);
    write_file(taken, "left by a killed run");
    FolderOutput output(folder.path());
    output.replace(".16.in", "case");
    EXPECT_EQ(read_file(target), "case");
    EXPECT_EQ(read_file(taken), "left by a killed run");
    // The target and the file planted above; the temporary name really used is gone.
    EXPECT_EQ(folder.names().size(), 2U);
}

TEST(FolderOutput, ALinkAtTheNameIsReplacedAndItsTargetNeverWritten) {
    const TempFolder folder;
    const auto victim = folder.path() / "victim";
    write_file(victim, "untouched");
    std::filesystem::create_symlink(victim, folder.path() / ".16.in");
    // A dangling link: writing through it would create "nowhere", which the list of names at the
    // end rules out.
    std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / ".16.out");
    FolderOutput output(folder.path());
    output.replace(".16.in", "case");
    output.replace(".16.out", "answer");
    EXPECT_EQ(read_file(victim), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / ".16.in"));
    EXPECT_EQ(read_file(folder.path() / ".16.in"), "case");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / ".16.out"));
    EXPECT_EQ(folder.names(), (Names{".16.in", ".16.out", "victim"}));
}
#endif

} // namespace
} // namespace cases
