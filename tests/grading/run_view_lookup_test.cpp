// The views a runner looks up run after run: one that keeps what it read of the mount table and
// its last plan must plan what a lookup made afresh plans, whatever changed between two runs.
#include "grading/run_view_lookup_linux.hpp"

#include "support/isolation_skip.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cases {
namespace {

// A caller's folder outside /tmp, which a run's own /tmp would hide: its part of the view is
// prepared once, and covers the cases folder in it as the file that was there.
const std::filesystem::path caller_parent = "/var/tmp";

// Runs `test` in a child of its own user and mount namespaces, whose mounts reach nothing
// outside it; the child's failures come back as text, empty when it passed.
std::string in_own_mount_namespace(const std::function<std::string()>& test) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return "cannot make a pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        std::string failed;
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failed = std::string("cannot take mount namespaces of its own: ") +
                     std::strerror(errno);
        } else {
            failed = test();
        }
        [[maybe_unused]] const auto written = ::write(ends[1], failed.data(), failed.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string failed;
    char chunk[4096];
    for (::ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
        failed.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return failed;
}

struct Change {
    const char* name;
    bool mounts; // needs a mount namespace of the test's own
    // Done between two runs' lookups, to the caller's folder, which holds the cases folder.
    std::function<void(const std::filesystem::path&)> make;
};

TEST(ViewLookup, PlansWhatALookupAfreshPlansAfterAChange) {
    const Change changes[] = {
        {"the cases folder made anew", false,
         [](const std::filesystem::path& caller) {
             // Made before the old one goes, so that it cannot take the old one's inode.
             std::filesystem::rename(caller / "cases", caller / "old");
             std::filesystem::create_directory(caller / "cases");
         }},
        {"the cases folder shown at a second place", true,
         [](const std::filesystem::path& caller) {
             std::filesystem::create_directory(caller / "mirror");
             if (::mount((caller / "cases").c_str(), (caller / "mirror").c_str(), nullptr,
                         MS_BIND, nullptr) != 0) {
                 throw std::runtime_error(std::string("cannot bind: ") + std::strerror(errno));
             }
         }},
    };
    for (const Change& change : changes) {
        if (change.mounts) {
            CASES_SKIP_UNLESS_ISOLATED(); // the last row: the others have run
        }
        const testing::TempFolder caller(caller_parent);
        std::filesystem::create_directory(caller.path() / "cases");
        const std::vector<std::filesystem::path> hidden = {caller.path() / "cases"};
        const auto test = [&]() -> std::string {
            ViewLookup kept;
            const ViewPlan before = kept.look_up(caller.path(), hidden, {}, 1 << 20);
            if (kept.look_up(caller.path(), hidden, {}, 1 << 20) != before) {
                return "a second lookup without a change plans another view";
            }
            try {
                change.make(caller.path());
            } catch (const std::exception& error) {
                return error.what();
            }
            const ViewPlan after = kept.look_up(caller.path(), hidden, {}, 1 << 20);
            const ViewPlan afresh = ViewLookup().look_up(caller.path(), hidden, {}, 1 << 20);
            if (afresh == before) {
                return "the change changes no plan";
            }
            if (after != afresh) {
                return "kept:\n" + describe_view(after.prepared) + describe_view(after.per_run) +
                       "afresh:\n" + describe_view(afresh.prepared) +
                       describe_view(afresh.per_run);
            }
            return "";
        };
        EXPECT_EQ(change.mounts ? in_own_mount_namespace(test) : test(), "") << change.name;
    }
}

} // namespace
} // namespace cases
