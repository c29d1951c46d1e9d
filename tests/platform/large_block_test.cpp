#include "platform/large_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ORVIK_HEAP_REPLACED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVIK_HEAP_REPLACED 1
#endif

// A page-sized block freed after one page and asked for again on the next still goes straight to
// the system and back, instead of staying in the heap for good.
TEST(LargeBlocks, FreedPageSizedBlocksGoBackToTheSystem) {
#if defined(ORVIK_HEAP_REPLACED) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizer's or another C library's heap";
#else
    platform::ReturnLargeBlocksOnFree();
    constexpr std::size_t kPage = std::size_t{8} << 20;
    for (int round = 0; round < 3; ++round) {
        const std::size_t before = mallinfo2().hblkhd;
        void *block = std::malloc(kPage);
        ASSERT_NE(block, nullptr);
        std::memset(block, round, kPage);
        EXPECT_GE(mallinfo2().hblkhd, before + kPage) << "round " << round;
        std::free(block);
        EXPECT_EQ(mallinfo2().hblkhd, before) << "round " << round;
    }
#endif
}

// A block just under the threshold, freed at the heap's top and asked for again, stays in the heap
// instead of going back to the system and faulting in afresh every time.
TEST(LargeBlocks, BlocksUnderTheThresholdFreedAtTheTopStayForTheNext) {
#if defined(ORVIK_HEAP_REPLACED) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizer's or another C library's heap";
#else
    platform::ReturnLargeBlocksOnFree();
    constexpr std::size_t kBlock = platform::kLargeBlockThreshold - (std::size_t{64} << 10);
    malloc_trim(0);
    void *block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    std::free(block);
    EXPECT_GE(mallinfo2().keepcost, kBlock);
#endif
}

}  // namespace
