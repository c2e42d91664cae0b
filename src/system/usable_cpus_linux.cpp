#include "system/usable_cpus.hpp"

#include <sched.h>
#include <thread>

namespace cases {

unsigned usable_cpu_count() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    // A mask too small for the machine's CPUs: what the machine has is the next best guess.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

} // namespace cases
