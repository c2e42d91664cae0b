#include "system/usable_cpus.hpp"

#include <algorithm>
#include <thread>

#ifdef _WIN32
#include <bit>
#include <windows.h>
#else
#include <sched.h>
#endif

namespace cases {

unsigned usable_cpus() {
    unsigned count = 0;
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
        count = static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    }
#else
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
        count = static_cast<unsigned>(CPU_COUNT(&mask));
    }
#endif
    // Where the mask cannot be read (more CPUs than a cpu_set_t holds), the machine's count.
    return std::max(count != 0 ? count : std::thread::hardware_concurrency(), 1U);
}

} // namespace cases
