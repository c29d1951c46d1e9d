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

// A picture of half a megabyte (a scan reduced for a 72 dpi page) freed after one page stays in the
// heap for the next, instead of being handed back and faulted in again page after page.
TEST(LargeBlocks, FreedSmallerBlocksStayForTheNextPage) {
#if defined(ORVIK_HEAP_REPLACED) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizer's or another C library's heap";
#else
    platform::ReturnLargeBlocksOnFree();
    constexpr std::size_t kPicture = std::size_t{512} << 10;
    static_assert(kPicture < platform::kLargeBlockThreshold);
    for (int round = 0; round < 3; ++round) {
        void *block = std::malloc(kPicture);
        ASSERT_NE(block, nullptr);
        std::memset(block, round, kPicture);
        std::free(block);
        EXPECT_GE(mallinfo2().fordblks, kPicture) << "round " << round;
    }
#endif
}

}  // namespace
