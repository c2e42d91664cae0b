// The protocol by which a file is replaced as a whole, so that its name only ever holds its old
// content or all of the new, whatever stops the program.
//
// 1. Create. A temporary sibling of the target, "TARGET.PID.TRY.tmp", is created exclusively in
//    the target's folder: an existing file or link of that name is never opened or written
//    through, and the next try's name is taken instead. The new file goes on the list that the
//    signal handler removes (signal_rollback.hpp) in the same step, with the signals held.
// 2. Write. The content goes to the temporary file only; the target is not touched.
// 3. Commit. The temporary file is closed with the result checked, since some file systems
//    report a failed write only then, and renamed over the target, which replaces it in one step
//    on the same folder; the rename and leaving the signal list are again one step. A commit of
//    a new file renames only if the target does not exist, and leaves an existing one as it is.
// 4. Roll back. A step that fails, a temporary file that goes out of scope before its commit, and
//    a SIGINT, SIGTERM or SIGHUP before the rename, each remove the temporary file. Only SIGKILL
//    and a crash leave it behind, and its name tells the folder's readers what it is.
//
// TemporaryFile makes the steps impossible to misorder: construction creates, write writes,
// commit closes and renames, and destruction rolls back what was not committed; a write or commit
// after the commit or a failure throws. Nothing is flushed to the disk (no fsync): after a power
// loss a file may be lost or empty, and writing it again gives it back byte for byte.
#pragma once

#include "case_files/temporary_name.hpp"
#include "output/file_system.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cases {

class TemporaryFile {
public:
    // Creates the temporary sibling of `target`; `name` is how messages call the target. Throws
    // Failure, "cannot create NAME: reason".
    TemporaryFile(std::filesystem::path target, std::string name,
                  FileSystem& files = system_file_system());
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Throws Failure, "cannot write NAME: reason", after rolling back.
    void write(std::string_view content);

    // Throws Failure, "cannot write NAME: reason" if the close fails and "cannot replace NAME:
    // reason" if the rename does, after rolling back.
    void commit();

    // The same, except that the target must not exist yet: the temporary file takes its name only
    // if no file has it. False, after rolling back, if one has; throws Failure as commit does
    // ("cannot create NAME: reason" when the renaming fails otherwise).
    bool commit_new();

private:
    enum class Stage { writing, committed, rolled_back };
    enum class Placing { replace, only_new };

    bool close_and_rename(Placing placing);

    [[noreturn]] void fail(std::string_view what, const std::error_code& error);
    void expect_writing(std::string_view what);
    void roll_back() noexcept;

    FileSystem& files_;
    std::filesystem::path target_;
    std::string name_;
    std::filesystem::path path_;
    FileSystem::Handle handle_{};
    int signal_slot_ = 0;
    bool open_ = false;
    Stage stage_ = Stage::rolled_back;
};

// How many names a creation tries before it gives up.
inline constexpr unsigned temporary_name_attempts = 1000;

} // namespace cases
