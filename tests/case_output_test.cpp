/*
 * Writes files through FolderOutput into temporary folders and reads them back, checking that a
 * name ends up with exactly the new content and that a failure names the file. A replace, whether
 * it worked or not, is also judged by the folder's full list of names, where a forgotten temporary
 * would show.
 */
#include "case_output.hpp"
#include "failure.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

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
    // Longer than what follows, so a write over the old bytes without cutting them off would leave
    // a tail behind.
    write_file(folder.path() / ".16.out", "an older and much longer content");
    output.replace(".16.out", "new");
    EXPECT_EQ(read_file(folder.path() / ".16.out"), "new");
    output.replace(".16.out", "");
    EXPECT_EQ(read_file(folder.path() / ".16.out"), "");
    EXPECT_EQ(folder.names(), (Names{".16.in", ".16.out"}));
}

TEST(FolderOutput, AFolderInTheWayFailsNamingTheFileAndLeavesNothingBehind) {
    const TempFolder folder;
    std::filesystem::create_directory(folder.path() / ".17.out");
    FolderOutput output(folder.path());
    try {
        output.replace(".17.out", "content");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()).rfind("cannot replace .17.out: ", 0), 0U)
            << failure.what();
    }
    EXPECT_EQ(folder.names(), (Names{".17.out"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / ".17.out"));
}

TEST(FolderOutput, AMissingFolderFailsNamingTheFile) {
    const TempFolder folder;
    // Creating the output for a folder that does not exist must not throw: it stands outside the
    // try, and the failure belongs to replace.
    FolderOutput output(folder.path() / "gone");
    try {
        output.replace(".16.in", "content");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()).rfind("cannot create .16.in: ", 0), 0U)
            << failure.what();
    }
}

#ifndef _WIN32
TEST(FolderOutput, ALinkAtTheNameIsReplacedAndItsTargetNeverWritten) {
    const TempFolder folder;
    const auto victim = folder.path() / "victim";
    write_file(victim, "untouched");
    std::filesystem::create_symlink(victim, folder.path() / ".16.in");
    // This link points nowhere. Writing through it would create a file called nowhere, which the
    // list of names at the end rules out.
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
