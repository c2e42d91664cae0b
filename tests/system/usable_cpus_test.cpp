// The CPUs this process may run on, as its affinity mask allows.
#include "system/usable_cpus.hpp"

#include <gtest/gtest.h>
#include <sched.h>

namespace cases {
namespace {

// The count is the calling thread's mask, as taskset sets it, not the machine's.
TEST(UsableCpus, FollowTheAffinityMask) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable_cpus(), static_cast<unsigned>(CPU_COUNT(&all)));
    if (CPU_COUNT(&all) < 2) {
        GTEST_SKIP() << "a mask of one CPU cannot be narrowed";
    }
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (int cpu = 0, kept = 0; kept < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &narrowed);
            ++kept;
        }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    const unsigned count = usable_cpus();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(count, 2U);
}

} // namespace
} // namespace cases
