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

TEST(BoundedCache, ACostEmptiesTheWholeCacheOnceThePassedLimitMeetsTheNextInsertion) {
    struct Case {
        std::vector<std::uint64_t> costs;
        std::vector<int> kept;  // keys 1, 2, ... in insertion order
        std::uint64_t total;
    };
    const Case cases[] = {
        {{40, 60}, {1, 2}, 100},          // at the limit: nothing goes
        {{40, 61, 5}, {3}, 5},            // passed: all go before the third
        {{150}, {1}, 150},                // one value above the limit is still kept
        {{150, 1}, {2}, 1},
        {{10, 20, 30, 41, 1}, {5}, 1},
    };
    for (const Case &c : cases) {
        pdf::TBoundedCache<int, int> cache({0, 100});
        for (std::size_t i = 0; i < c.costs.size(); ++i)
            cache.Insert(static_cast<int>(i) + 1, 0, c.costs[i]);
        std::vector<int> kept;
        for (int k = 1; k <= static_cast<int>(c.costs.size()); ++k)
            if (cache.Find(k))
                kept.push_back(k);
        EXPECT_EQ(kept, c.kept) << c.costs.size();
        EXPECT_EQ(cache.Cost(), c.total);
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
