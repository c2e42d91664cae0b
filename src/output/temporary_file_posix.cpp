/*
 * Writes a file's content under a temporary name with POSIX calls and renames it when complete.
 * Two flags steer the cleanup: open_ says whether the destructor must close the descriptor,
 * renamed_ whether it must leave the path alone. Callers write, close, then rename; a failure on
 * the way throws and leaves the removal to the destructor.
 */
#include "failure.hpp"
#include "output/temporary_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cases {

namespace {

[[noreturn]] void fail(std::string_view what, const std::string& name, int error) {
    throw Failure(std::string(what) + " " + name + ": " + std::strerror(error));
}

} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target, std::string name)
    : name_(std::move(name)), handle_(-1) {
    for (unsigned attempt = 0; !open_; ++attempt) {
        path_ = temporary_sibling(target, static_cast<unsigned long>(::getpid()), attempt);
        // With O_CREAT, O_EXCL fails with EEXIST on an existing name, even a dangling link, and
        // only that error leads to another try.
        handle_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        open_ = handle_ >= 0;
        if (!open_ && (errno != EEXIST || attempt + 1 >= temporary_name_attempts)) {
            fail("cannot create", name_, errno);
        }
    }
}

TemporaryFile::~TemporaryFile() {
    if (open_) {
        ::close(handle_);
    }
    if (!renamed_) {
        ::unlink(path_.c_str());
    }
}

void TemporaryFile::write_all(std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(handle_, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", name_, errno);
        }
        // A write may take fewer bytes than asked: of 10 bytes with 4 written, the next round
        // sends the remaining 6.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TemporaryFile::close() {
    // Cleared first, because a descriptor number can be reused and must not be closed twice.
    open_ = false;
    if (::close(handle_) != 0) {
        fail("cannot write", name_, errno);
    }
}

void TemporaryFile::rename_to(const std::filesystem::path& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
        fail("cannot replace", name_, errno);
    }
    renamed_ = true;
}

} // namespace cases
