// Putting a package in place: whole or not at all, and never over a name that was taken after
// export-package looked.
#include "failure.hpp"
#include "packaging/package_writer.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace cases {
namespace {

using testing::TempFolder;

const std::vector<PackageFile> files = {
    {"problem.yaml", "name: demo\n"},
    {"data/", "", true},
    {"data/1.in", "1\n5\n"},
};

TEST(PackageWriter, PutsAFolderOrAZipInPlaceAndNothingElse) {
    const TempFolder parent;
    write_package(parent.path() / "demo", PackageForm::folder, files);
    write_package(parent.path() / "demo.zip", PackageForm::zip, files);
    EXPECT_EQ(parent.names(), (std::vector<std::string>{"demo", "demo.zip"}));
    EXPECT_EQ(testing::read_file(parent.path() / "demo" / "data" / "1.in"), "1\n5\n");
    EXPECT_EQ(testing::read_file(parent.path() / "demo.zip").rfind("PK\x03\x04", 0), 0U);
}

// The package is built in a folder of its owner's alone, but ends with the modes the umask gives
// any new folder and file, as a judge's import needs to read it.
TEST(PackageWriter, GivesThePackageTheUmasksModes) {
    const TempFolder parent;
    const mode_t saved = ::umask(027);
    write_package(parent.path() / "demo", PackageForm::folder, files);
    write_package(parent.path() / "demo.zip", PackageForm::zip, files);
    ::umask(saved);
    using std::filesystem::perms;
    const auto mode = [&](const char* name) {
        return std::filesystem::status(parent.path() / name).permissions() & perms::all;
    };
    const perms folder = perms::owner_all | perms::group_read | perms::group_exec;
    const perms file = perms::owner_read | perms::owner_write | perms::group_read;
    EXPECT_EQ(mode("demo"), folder);
    EXPECT_EQ(mode("demo/data"), folder);
    EXPECT_EQ(mode("demo/data/1.in"), file);
    EXPECT_EQ(mode("demo.zip"), file);
}

// The name taken between export-package's look and the rename: by a file, or an empty folder,
// which a plain rename of a folder would replace.
TEST(PackageWriter, NeverReplacesWhatTookTheNameMeanwhile) {
    const TempFolder parent;
    testing::write_file(parent.path() / "file.zip", "mine");
    std::filesystem::create_directory(parent.path() / "folder");
    const std::pair<const char*, PackageForm> targets[] = {{"file.zip", PackageForm::zip},
                                                           {"folder", PackageForm::folder}};
    for (const auto& [name, form] : targets) {
        try {
            write_package(parent.path() / name, form, files);
            ADD_FAILURE() << name << ": written";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(),
                      (parent.path() / name).string() + " exists: nothing was written");
        }
    }
    EXPECT_EQ(parent.names(), (std::vector<std::string>{"file.zip", "folder"}));
    EXPECT_EQ(testing::read_file(parent.path() / "file.zip"), "mine");
    EXPECT_TRUE(std::filesystem::is_empty(parent.path() / "folder"));
}

} // namespace
} // namespace cases
