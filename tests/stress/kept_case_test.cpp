// A shrunk input kept as a case: the first free number outside the generated cases, the files in
// the case format, and never a file replaced or half a pair left.
#include "failure.hpp"
#include "stress/kept_case.hpp"
#include "support/faulty_file_system.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

const std::vector<std::uint32_t> elements = {1, 1};
const Answer answer = {2, {1}};

TEST(KeptCase, TakesTheFirstFreeNumberOutsideTheGeneratedCases) {
    const struct {
        const char* name;
        std::vector<std::string> present;
        int number;
    } table[] = {
        {"an empty folder", {}, 1},
        {"the generated cases", {".16.in", ".16.out", ".30.in", ".30.out"}, 1},
        {"half pairs take their number", {".1.in", ".2.out", ".3.in", ".3.out"}, 4},
        {"1 to 15 taken",
         {".1.in", ".2.in", ".3.in", ".4.in", ".5.in", ".6.in", ".7.in", ".8.in", ".9.in", ".10.in",
          ".11.in", ".12.in", ".13.in", ".14.in", ".15.in"},
         31},
    };
    for (const auto& row : table) {
        const TempFolder folder;
        for (const std::string& name : row.present) {
            write_file(folder.path() / name, "left as it is");
        }
        EXPECT_EQ(keep_case(folder.path(), elements, answer), row.number) << row.name;
        EXPECT_EQ(read_file(folder.path() / input_file_name(row.number)), input_file_text(elements))
            << row.name;
        EXPECT_EQ(read_file(folder.path() / answer_file_name(row.number)), answer_file_text(answer))
            << row.name;
        for (const std::string& name : row.present) {
            EXPECT_EQ(read_file(folder.path() / name), "left as it is") << row.name;
        }
    }
}

// The system's file calls, with another writer that takes a name between the listing and the
// commit, or a commit onto a name that fails.
class ContestedFileSystem final : public FileSystem {
public:
    std::filesystem::path taken; // created by the other writer on the first creation
    std::string failing_commit;  // the target's name whose commit fails

    std::error_code create_exclusive(const std::filesystem::path& path, Handle& file) override {
        if (!taken.empty() && !std::filesystem::exists(taken)) {
            write_file(taken, "the other writer's");
        }
        return system().create_exclusive(path, file);
    }
    std::error_code write(Handle file, std::string_view content) override {
        return system().write(file, content);
    }
    std::error_code close(Handle file) override { return system().close(file); }
    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& target) override {
        return system().rename(from, target);
    }
    std::error_code rename_new(const std::filesystem::path& from,
                               const std::filesystem::path& target) override {
        if (target.filename() == failing_commit) {
            return std::make_error_code(std::errc::io_error);
        }
        return system().rename_new(from, target);
    }
    void remove(const std::filesystem::path& path) noexcept override { system().remove(path); }

private:
    static FileSystem& system() { return system_file_system(); }
};

TEST(KeptCase, ANameTakenMeanwhileMovesOnAndIsLeftAsItWas) {
    for (const char* taken : {".1.in", ".1.out"}) {
        const TempFolder folder;
        ContestedFileSystem files;
        files.taken = folder.path() / taken;
        EXPECT_EQ(keep_case(folder.path(), elements, answer, files), 2) << taken;
        EXPECT_EQ(read_file(folder.path() / taken), "the other writer's") << taken;
        EXPECT_EQ(folder.names(), (std::vector<std::string>{taken, ".2.in", ".2.out"})) << taken;
    }
}

// Whichever file fails, and even when the input is already in place, no file is left.
TEST(KeptCase, AFailedWriteLeavesNeitherFile) {
    const struct {
        const char* file;
        testing::FileStep step;
        const char* message;
    } table[] = {
        {".1.in", testing::FileStep::write, "cannot write .1.in"},
        {".1.out", testing::FileStep::create, "cannot create .1.out"},
    };
    const std::string reason = std::make_error_code(std::errc::io_error).message();
    for (const auto& row : table) {
        const TempFolder folder;
        testing::FaultyFileSystem files(
            {row.file, row.step, 0, std::make_error_code(std::errc::io_error)});
        try {
            keep_case(folder.path(), elements, answer, files);
            ADD_FAILURE() << row.message << ": no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), std::string(row.message) + ": " + reason);
        }
        EXPECT_TRUE(folder.names().empty()) << row.message;
    }
    // The answer's commit failing after the input's took its name.
    const TempFolder folder;
    ContestedFileSystem files;
    files.failing_commit = ".1.out";
    EXPECT_THROW(keep_case(folder.path(), elements, answer, files), Failure);
    EXPECT_TRUE(folder.names().empty());
}

TEST(KeptCase, AFolderThatCannotBeListedFails) {
    const TempFolder folder;
    EXPECT_THROW(keep_case(folder.path() / "missing", elements, answer), Failure);
}

} // namespace
} // namespace cases
