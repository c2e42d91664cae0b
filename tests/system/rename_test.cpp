// Renaming without replacing: a free name is taken, a taken one is refused and both are left as
// they were, by renameat2 and by the hard link a file system without it gets.
#include "system/rename_linux.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(RenameWithoutReplacing, TakesAFreeNameAndRefusesATakenOne) {
    using Rename = std::error_code (*)(const std::filesystem::path&, const std::filesystem::path&);
    // Both functions have the same signature, so one loop puts them through the same checks, and
    // the name in each message tells which one failed.
    const struct {
        const char* name;
        Rename rename;
    } ways[] = {{"renameat2", rename_without_replacing}, {"link", link_without_replacing}};
    for (const auto& way : ways) {
        // Each way needs its own folder: the first leaves "free" behind, and the second would then
        // be refused that name.
        const TempFolder folder;
        const auto from = folder.path() / "new";
        write_file(from, "new");
        write_file(folder.path() / "taken", "old");
        std::filesystem::create_directory(folder.path() / "empty folder");
        for (const char* taken : {"taken", "empty folder"}) {
            EXPECT_EQ(way.rename(from, folder.path() / taken), std::errc::file_exists)
                << way.name << ": " << taken;
        }
        EXPECT_EQ(read_file(folder.path() / "taken"), "old") << way.name;
        // The two refusals must leave the source in place, since the next call still has to move
        // it.
        EXPECT_EQ(read_file(from), "new") << way.name;
        EXPECT_FALSE(way.rename(from, folder.path() / "free")) << way.name;
        // "new" is missing from this list, so the link way must also remove the old name after
        // making the new one.
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"empty folder", "free", "taken"}))
            << way.name;
        EXPECT_EQ(read_file(folder.path() / "free"), "new") << way.name;
    }
}

// Only the renameat2 way is tried here, as Linux refuses hard links to folders.
TEST(RenameWithoutReplacing, MovesAFolderIntoAFreeNameOnly) {
    const TempFolder folder;
    std::filesystem::create_directory(folder.path() / "built");
    write_file(folder.path() / "built" / "file", "x");
    // A plain rename() would silently replace this folder, because it is empty.
    std::filesystem::create_directory(folder.path() / "taken");
    EXPECT_EQ(rename_without_replacing(folder.path() / "built", folder.path() / "taken"),
              std::errc::file_exists);
    EXPECT_FALSE(rename_without_replacing(folder.path() / "built", folder.path() / "package"));
    EXPECT_EQ(read_file(folder.path() / "package" / "file"), "x");
}

} // namespace
} // namespace cases
