#include "grading/run_view_prepared_linux.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace cases {

Descriptor PreparedViews::kept_descriptor(int descriptor) const {
    const Descriptor opened(descriptor);
    return Descriptor(opened.get() < 0 ? -1 : ::fcntl(opened.get(), F_DUPFD_CLOEXEC, lowest_));
}

bool PreparedViews::start(int lowest) {
    lowest_ = lowest;
    if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    own_ = kept_descriptor(::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC));
    proc_ = kept_descriptor(::open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return own_.get() >= 0 && proc_.get() >= 0;
}

std::optional<ViewFailure> PreparedViews::enter(const std::vector<ViewStep>& steps) {
    std::size_t index = 0;
    while (index < kept_.size() && kept_[index].steps != steps) {
        ++index;
    }
    if (index == kept_.size()) {
        if (const auto failed = make(steps)) {
            return failed;
        }
        if (kept_.size() == most_kept) {
            kept_.erase(kept_.begin());
            entered_.reset();
        }
        // Through the spawner's own /proc: the prepared view shows none.
        kept_.push_back(
            {steps, kept_descriptor(::openat(proc_.get(), "self/ns/mnt", O_RDONLY | O_CLOEXEC))});
        index = kept_.size() - 1;
        if (kept_.back().mounts.get() < 0) {
            const int error = errno;
            kept_.pop_back();
            return ViewFailure{ViewStep::Kind::private_mounts, error};
        }
        entered_ = index; // made in the namespace it is
        return std::nullopt;
    }
    if (entered_ != index) {
        entered_.reset();
        if (::setns(kept_[index].mounts.get(), CLONE_NEWNS) != 0) {
            return ViewFailure{ViewStep::Kind::private_mounts, errno};
        }
        entered_ = index;
    }
    return std::nullopt;
}

// In a new mount namespace made from the spawner's own: the view's steps take the machine's
// paths from there, and the machine's root is let go only in the new one.
std::optional<ViewFailure> PreparedViews::make(const std::vector<ViewStep>& steps) {
    entered_.reset();
    if (::setns(own_.get(), CLONE_NEWNS) != 0 || ::unshare(CLONE_NEWNS) != 0) {
        return ViewFailure{ViewStep::Kind::private_mounts, errno};
    }
    return apply_view(steps);
}

} // namespace cases
