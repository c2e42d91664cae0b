/*
 * Drives one temporary file from exclusive creation to rename or removal through a FileSystem,
 * with stage_ deciding what is still allowed. The constructor leaves the stage at writing; write
 * and both commits demand that stage, and a failed step goes through roll_back before it is
 * reported. open_ tracks the handle separately, because a commit closes the file while it still
 * has to be renamed or removed.
 */
#include "output/temporary_file.hpp"

#include "failure.hpp"
#include "output/signal_rollback.hpp"

namespace cases {

TemporaryFile::TemporaryFile(std::filesystem::path target, std::string name, FileSystem& files)
    : files_(files), target_(std::move(target)), name_(std::move(name)) {
    for (unsigned attempt = 0;; ++attempt) {
        path_ = temporary_sibling(target_, current_process_id(), attempt);
        // Held anew for each try, so no signal can fall between the file's creation and its entry
        // in the signal list.
        const SignalsHeld held;
        std::error_code error = files_.create_exclusive(path_, handle_);
        if (!error) {
            error = remember_for_signals(path_, signal_slot_);
            if (!error) {
                open_ = true;
                stage_ = Stage::writing;
                return;
            }
            // A throwing constructor never reaches the destructor, so a file that could not be
            // listed is closed and removed here.
            files_.close(handle_);
            files_.remove(path_);
        }
        if (error != std::errc::file_exists || attempt + 1 >= temporary_name_attempts) {
            fail("cannot create", error);
        }
    }
}

TemporaryFile::~TemporaryFile() {
    if (stage_ == Stage::writing) {
        roll_back();
    }
}

void TemporaryFile::write(std::string_view content) {
    expect_writing("cannot write");
    if (const std::error_code error = files_.write(handle_, content)) {
        roll_back();
        fail("cannot write", error);
    }
}

void TemporaryFile::commit() {
    close_and_rename(Placing::replace);
}

bool TemporaryFile::commit_new() {
    return close_and_rename(Placing::only_new);
}

bool TemporaryFile::close_and_rename(Placing placing) {
    const std::string_view what = placing == Placing::replace ? "cannot replace" : "cannot create";
    expect_writing(what);
    // Cleared before the close, so that roll_back does not close the handle a second time when the
    // close fails.
    open_ = false;
    if (const std::error_code error = files_.close(handle_)) {
        roll_back();
        fail("cannot write", error);
    }
    const SignalsHeld held;
    if (const std::error_code error = placing == Placing::replace
                                          ? files_.rename(path_, target_)
                                          : files_.rename_new(path_, target_)) {
        roll_back();
        // A taken name is an answer here, not a failure. The stage is already rolled_back, so
        // another commit on this object throws.
        if (placing == Placing::only_new && error == std::errc::file_exists) {
            return false;
        }
        fail(what, error);
    }
    forget_for_signals(signal_slot_);
    stage_ = Stage::committed;
    return true;
}

void TemporaryFile::fail(std::string_view what, const std::error_code& error) {
    throw Failure(std::string(what) + " " + name_ + ": " + error.message());
}

void TemporaryFile::expect_writing(std::string_view what) {
    if (stage_ != Stage::writing) {
        throw Failure(std::string(what) + " " + name_ + ": its temporary file is already " +
                      (stage_ == Stage::committed ? "committed" : "rolled back"));
    }
}

void TemporaryFile::roll_back() noexcept {
    // The handle is closed before the removal, since Windows may refuse to delete a file that is
    // still open.
    if (open_) {
        files_.close(handle_);
        open_ = false;
    }
    const SignalsHeld held;
    files_.remove(path_);
    forget_for_signals(signal_slot_);
    stage_ = Stage::rolled_back;
}

} // namespace cases
