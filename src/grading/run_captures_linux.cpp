#include "grading/run_captures_linux.hpp"

#include "failure.hpp"
#include "grading/process_runner.hpp"
#include "system/system_reason.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cases {

namespace {

// Room for a burst of output between two wake-ups of the watch, for a run that fills the
// kernel's default between two takes. Every pipe's room counts against the caller's pipe
// allowance, shared by all of the caller's programs: past it the kernel gives new pipes a page
// or two and refuses to grow any, and a long answer then crawls through them. So a capture
// starts at the default (most runs write little) and grows only once a run fills it.
constexpr int grown_bytes = 1 << 20;

std::size_t make_pipe(Descriptor& read, Descriptor& write, const char* what) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw Failure(std::string("cannot make ") + what + ": " + system_reason(errno));
    }
    read = Descriptor(ends[0]);
    write = Descriptor(ends[1]);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    const int room = ::fcntl(ends[0], F_GETPIPE_SZ);
    return room > 0 ? static_cast<std::size_t>(room) : 0;
}

} // namespace

RunCaptures::RunCaptures(const std::filesystem::path& output, std::uint64_t cap) : cap_(cap) {
    output_file_ = Descriptor(::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (output_file_.get() < 0) {
        throw Failure("cannot open the output capture " + output.string() + ": " +
                      system_reason(errno));
    }
    output_room_ = make_pipe(output_read_, output_write_, "the output capture");
    error_room_ = make_pipe(error_read_, error_write_, "the error capture");
}

void RunCaptures::close_run_ends() {
    output_write_.close();
    error_write_.close();
}

bool RunCaptures::take_from(Descriptor& end, bool output) {
    std::uint64_t& size = output ? output_size_ : error_size_;
    std::size_t& room = output ? output_room_ : error_room_;
    std::size_t taken = 0;
    bool asked = false;
    char chunk[1 << 16];
    // One byte past the cap is kept, so that an output of exactly the cap is told from a longer
    // one; then the end is no longer read but kept open, so that the writer blocks until the
    // watch stops the run (a closed end would end it first, by SIGPIPE, as if by itself).
    while (end.get() >= 0) {
        const ::ssize_t got = ::read(end.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            break;
        }
        if (got <= 0) {
            end.close();
            break;
        }
        taken += static_cast<std::size_t>(got);
        // A run that filled its pipe since the last take gets more room, asked once a take: a
        // refusal may not last, the caller's other pipes come and go.
        if (!asked && taken >= room && room < grown_bytes) {
            asked = true;
            if (::fcntl(end.get(), F_SETPIPE_SZ, grown_bytes) > 0) {
                room = grown_bytes;
            }
        }
        const auto kept = static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(got), cap_ + 1 - size));
        size += kept;
        if (!output && error_start_.size() < kept_error_bytes) {
            error_start_.append(chunk, std::min(kept, kept_error_bytes - error_start_.size()));
        }
        for (std::size_t written = 0; output && written < kept;) {
            const ::ssize_t put = ::write(output_file_.get(), chunk + written, kept - written);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                throw Failure("cannot write the output capture: " + system_reason(errno));
            }
            written += static_cast<std::size_t>(put);
        }
        if (size > cap_) {
            (output ? full_output_ : full_error_) = std::move(end);
        }
    }
    return size > cap_;
}

bool RunCaptures::take() {
    const bool output_over = take_from(output_read_, true);
    return take_from(error_read_, false) || output_over;
}

void RunCaptures::take_rest() {
    take();
    output_read_.close();
    error_read_.close();
    full_output_.close();
    full_error_.close();
    // The last run's output past this one's goes; a device (a test's /dev/full) has none.
    struct stat status {};
    if (::fstat(output_file_.get(), &status) != 0 ||
        (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > output_size_ &&
         ::ftruncate(output_file_.get(), static_cast<::off_t>(output_size_)) != 0)) {
        throw Failure("cannot write the output capture: " + system_reason(errno));
    }
}

} // namespace cases
