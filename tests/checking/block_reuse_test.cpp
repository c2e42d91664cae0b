#include "checking/block_reuse.hpp"
#include "support/sanitizer_build.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cases {
namespace {

#if defined(__GLIBC__)
TEST(BlockReuse, AFreedAnswerSizedBlockStaysInTheHeap) {
    if (testing::address_sanitizer_build) {
        GTEST_SKIP() << "the sanitizer's allocator has no such settings";
    }
    ASSERT_TRUE(keep_freed_blocks());
    // The size of an all-distinct answer's text: taken from the heap, and kept there when freed.
    constexpr std::size_t answer_size = 10'485'760;
    void* const block = std::malloc(answer_size);
    ASSERT_NE(block, nullptr);
    EXPECT_LT(mallinfo2().hblkhd, answer_size) << "mapped on its own";
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, answer_size) << "returned to the system";
}
#endif

} // namespace
} // namespace cases
