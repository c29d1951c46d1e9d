#include "platform/pixel_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{2} << 20;

// A block given back is handed out again for a request it fits without wasting more than half of
// it; other requests get a fresh block and leave the kept one for a better fit.
TEST(PixelPool, AKeptBlockIsTakenAgainForTheSizesItFits) {
    struct Case {
        std::size_t bytes;
        bool reused;
    };
    const Case cases[] = {
        {kBlock, true}, {kBlock / 2, true}, {kBlock - 1, true}, {kBlock / 2 - 1, false}, {kBlock + 1, false}, {64, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto pool = std::make_shared<platform::TPixelPool>();
        const std::uint8_t *first = nullptr;
        {
            platform::TPixelBuffer buffer(kBlock, pool);
            first = buffer.data();
        }
        EXPECT_EQ(pool->KeptBytes(), kBlock);
        platform::TPixelBuffer again(c.bytes, pool);
        ASSERT_EQ(again.size(), c.bytes);
        EXPECT_EQ(again.data() == first, c.reused);
        EXPECT_EQ(pool->KeptBytes(), c.reused ? 0 : kBlock);
        // The whole size asked for is usable, whichever block it came from.
        std::memset(again.data(), 1, again.size());
    }
}

// Copies take their own block; a buffer that outlives its pool's owner still gives its block back
// to the pool, which frees it when the buffer is gone (the leak checker sees what is not freed).
TEST(PixelPool, CopiesAreTheirOwnAndBuffersOutliveThePoolsOwner) {
    auto pool = std::make_shared<platform::TPixelPool>();
    platform::TPixelBuffer a(1000, pool);
    std::memset(a.data(), 9, a.size());
    platform::TPixelBuffer b = a;
    EXPECT_NE(a.data(), b.data());
    EXPECT_TRUE(a == b);
    b.data()[999] = 1;
    EXPECT_FALSE(a == b);
    platform::TPixelBuffer moved = std::move(b);
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(moved.data()[999], 1);
    pool.reset();
}

// Beyond its limits the pool frees the blocks it kept longest.
TEST(PixelPool, KeepsNoMoreThanItsLimits) {
    const auto pool = std::make_shared<platform::TPixelPool>(3, 10000);
    {
        std::vector<platform::TPixelBuffer> many;
        for (int i = 0; i < 5; ++i)
            many.emplace_back(1000, pool);
    }
    EXPECT_EQ(pool->KeptBytes(), 3000u);
    {
        platform::TPixelBuffer big(8000, pool);
    }
    EXPECT_EQ(pool->KeptBytes(), 10000u);
    {
        platform::TPixelBuffer bigger(9000, pool);
    }
    // The 9000 went in and pushed out the longest kept: the two of 1000 and the 8000.
    EXPECT_EQ(pool->KeptBytes(), 9000u);
    platform::TPixelBuffer again(5000, pool);
    EXPECT_EQ(pool->KeptBytes(), 0u);
}

// Band workers take and give back on several threads: no block is handed to two at once.
TEST(PixelPool, ThreadsNeverShareABlock) {
    const auto pool = std::make_shared<platform::TPixelPool>();
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool, &faults, t] {
            for (int round = 0; round < 100; ++round) {
                platform::TPixelBuffer buffer(std::size_t{64} << 10, pool);
                std::memset(buffer.data(), t, buffer.size());
                std::this_thread::yield();
                for (std::size_t i = 0; i < buffer.size(); i += 4096)
                    faults[t] += buffer.data()[i] != t;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
}

}  // namespace
