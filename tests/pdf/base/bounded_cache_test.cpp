#include "pdf/base/bounded_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Cache = pdf::TBoundedCache<int, std::string>;

std::vector<int> keysOf(Cache &cache, int upTo) {
    std::vector<int> kept;
    for (int k = 1; k <= upTo; ++k)
        if (cache.Find(k))
            kept.push_back(k);
    return kept;
}

TEST(BoundedCache, ACountDropsTheOldestLoadedAndAHitDoesNotMoveIt) {
    Cache cache({3, 0});
    std::vector<std::string> dropped;
    cache.OnDrop = [&](std::string &v) { dropped.push_back(v); };
    for (int k = 1; k <= 3; ++k)
        cache.Insert(k, "v" + std::to_string(k));
    ASSERT_NE(cache.Find(1), nullptr);  // a hit
    cache.Insert(2, "again");           // a replacement keeps its place in the order
    cache.Insert(4, "v4");
    EXPECT_EQ(keysOf(cache, 4), (std::vector<int>{2, 3, 4}));
    cache.Insert(5, "v5");
    EXPECT_EQ(keysOf(cache, 5), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(dropped, (std::vector<std::string>{"v1", "again"}));
    EXPECT_EQ(cache.Count(), 3u);
}

// A cost limit of 100: a cache of pictures empties whole once the passed limit meets the next
// insertion; one of decoded object streams (dropOldest) drops the oldest until the new value fits,
// so its cost passes the limit only when one value alone does. A count bound holds beside either.
TEST(BoundedCache, ACostEmptiesTheCacheWholeOrDropsTheOldest) {
    struct Case {
        bool dropOldest;
        std::size_t count;
        std::vector<std::uint64_t> costs;
        std::vector<int> kept;  // keys 1, 2, ... in insertion order
        std::uint64_t total;
    };
    const Case cases[] = {
        {false, 0, {40, 60}, {1, 2}, 100},          // at the limit: nothing goes
        {false, 0, {40, 61, 5}, {3}, 5},            // passed: all go before the third
        {false, 0, {150}, {1}, 150},                // one value above the limit is still kept
        {false, 0, {150, 1}, {2}, 1},
        {false, 0, {10, 20, 30, 41, 1}, {5}, 1},
        {true, 0, {40, 60}, {1, 2}, 100},           // at the limit: nothing goes
        {true, 0, {40, 60, 5}, {2, 3}, 65},         // the oldest goes, the rest stay
        {true, 0, {40, 30, 20, 90}, {4}, 90},       // as many as the new value needs
        {true, 0, {150}, {1}, 150},
        {true, 0, {150, 1}, {2}, 1},
        {true, 2, {10, 10, 10}, {2, 3}, 20},        // the count bound holds too
    };
    for (const Case &c : cases) {
        pdf::TBoundedCache<int, int> cache({c.count, 100, c.dropOldest});
        for (std::size_t i = 0; i < c.costs.size(); ++i)
            cache.Insert(static_cast<int>(i) + 1, 0, c.costs[i]);
        std::vector<int> kept;
        for (int k = 1; k <= static_cast<int>(c.costs.size()); ++k)
            if (cache.Find(k))
                kept.push_back(k);
        EXPECT_EQ(kept, c.kept) << c.dropOldest << " " << c.costs.size();
        EXPECT_EQ(cache.Cost(), c.total) << c.dropOldest << " " << c.costs.size();
    }
}

TEST(BoundedCache, TupleKeysAndReplacedCosts) {
    pdf::TBoundedCache<std::tuple<int, int, long long>, int, pdf::TTupleHash> cache({0, 10});
    cache.Insert({1, 0, -1}, 7, 8);
    cache.Insert({1, 0, 5}, 8, 1);
    cache.Insert({1, 0, -1}, 9, 2);  // replaces: the total counts the new cost
    EXPECT_EQ(cache.Cost(), 3u);
    ASSERT_NE(cache.Find({1, 0, -1}), nullptr);
    EXPECT_EQ(*cache.Find({1, 0, -1}), 9);
    EXPECT_EQ(cache.Find({2, 0, -1}), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Cost(), 0u);
}

}  // namespace
