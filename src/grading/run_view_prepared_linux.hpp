// The prepared views of a runner's runs (run_view.hpp), kept by its spawner: each is made once, in
// a mount namespace of its own, and kept by a descriptor of that namespace. A run's init is started
// from the one its plan names and copies it, with its own user namespace, as its own mount
// namespace; the copy's mounts are locked there, so no run can take one apart. Linux only.
#pragma once

#include "grading/run_view_linux.hpp"
#include "system/descriptor_posix.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace cases {

class PreparedViews {
public:
    // Gives the spawner a mount namespace of its own, a copy of the machine's, from which each
    // view is made and to which it returns; false with errno where the kernel refuses. The
    // descriptors kept lie at `lowest` or above, clear of those a run's init is given.
    bool start(int lowest);

    // Makes the spawner's mount namespace the prepared view of `steps`, made first unless it is
    // kept already; the failed step, if any (nothing is kept then).
    std::optional<ViewFailure> enter(const std::vector<ViewStep>& steps);

    // The /proc of the spawner's own mount namespace, writable (a prepared view's is not): a
    // run's init sets its namespaces' settings through it.
    int writable_proc() const { return proc_.get(); }

private:
    struct Kept {
        std::vector<ViewStep> steps;
        Descriptor mounts; // the namespace
    };

    std::optional<ViewFailure> make(const std::vector<ViewStep>& steps);

    // A runner's runs share one view or very few (a test's runner may be given several); each
    // kept view holds its mounts, so the oldest goes beyond this many.
    static constexpr std::size_t most_kept = 8;

    Descriptor kept_descriptor(int descriptor) const;

    int lowest_ = 0;
    Descriptor own_;
    Descriptor proc_;
    std::vector<Kept> kept_;
    std::optional<std::size_t> entered_;
};

} // namespace cases
