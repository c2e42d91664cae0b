/*
 * Replaces a file through POSIX calls so that its name never shows half-written content.
 * FolderOutput::replace creates a temporary file beside the target, writes it, closes it and
 * renames it, in that order. A failure at any step throws, and the temporary file's destructor
 * then removes what was left.
 */
#include "case_output.hpp"
#include "failure.hpp"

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

// A temporary file that is removed again unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& target, const std::string& name) {
        // A unique name per process and try: a file left by a killed run is skipped, not reused.
        for (unsigned attempt = 0; descriptor_ < 0; ++attempt) {
            path_ = target;
            path_ += ".";
            path_ += std::to_string(::getpid());
            path_ += ".";
            path_ += std::to_string(attempt);
            path_ += ".tmp";
            // O_EXCL makes the call fail on an existing name, which is what moves the loop to the
            // next try.
            descriptor_ =
                ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            // Only a taken name is worth another try; a missing folder, for one, fails at once.
            // Tries 0 to 1000 are made before giving up.
            if (descriptor_ < 0 && (errno != EEXIST || attempt >= 1000)) {
                // Throwing from the constructor skips the destructor, so a file of that name
                // belonging to another run is not unlinked.
                fail("cannot create", name, errno);
            }
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    ~TemporaryFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        if (!renamed_) {
            ::unlink(path_.c_str());
        }
    }

    void write_all(std::string_view content, const std::string& name) {
        while (!content.empty()) {
            const ssize_t written = ::write(descriptor_, content.data(), content.size());
            if (written < 0) {
                // A signal arrived before anything was written, so the same bytes are tried again.
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write", name, errno);
            }
            // A write may take fewer bytes than asked: if 10 of 30 are written, the loop goes on
            // with the other 20.
            content.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    // Some file systems report a failed write only when the file is closed.
    void close(const std::string& name) {
        const int result = ::close(descriptor_);
        // Cleared before the result is looked at, so that the destructor does not close the same
        // number again, which might by then belong to another file.
        descriptor_ = -1;
        if (result != 0) {
            fail("cannot write", name, errno);
        }
    }

    void rename_to(const std::filesystem::path& target, const std::string& name) {
        if (std::rename(path_.c_str(), target.c_str()) != 0) {
            fail("cannot replace", name, errno);
        }
        // From here the temporary name is gone, and the destructor must not unlink it.
        renamed_ = true;
    }

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
    bool renamed_ = false;
};

} // namespace

FolderOutput::FolderOutput(std::filesystem::path folder) : folder_(std::move(folder)) {}

void FolderOutput::replace(const std::string& name, std::string_view content) {
    const std::filesystem::path target = folder_ / name;
    TemporaryFile temporary(target, name);
    temporary.write_all(content, name);
    temporary.close(name);
    temporary.rename_to(target, name);
}

} // namespace cases
