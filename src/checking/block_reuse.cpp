#include "checking/block_reuse.hpp"

// Any C library header says which library this is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cases {

bool keep_freed_blocks() {
#if defined(__GLIBC__)
    // Above the largest answer and its sums, and within a thread's heap (64 MB), which a block
    // must fit to come from it.
    constexpr int largest_heap_block = 32 * 1024 * 1024;
    // Freed memory stays in the heap up to this much at its top: more than a check ever frees.
    constexpr int kept_on_top = 256 * 1024 * 1024;
    return ::mallopt(M_MMAP_THRESHOLD, largest_heap_block) == 1 &&
           ::mallopt(M_TRIM_THRESHOLD, kept_on_top) == 1;
#else
    return false;
#endif
}

} // namespace cases
