#include "pdf/reader/object_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// A structure that reports its end, so a test can see when the cache frees an entry.
struct Tracked : pdf::TPDFStructure {
    Tracked(std::set<int> &freed, int id) : freed(freed), id(id) {}
    ~Tracked() override { freed.insert(id); }
    std::set<int> &freed;
    int id;
};

pdf::TPDFObjectHold hold(pdf::TObjectCache &cache, std::set<int> &freed, int n) {
    auto arena = std::make_shared<Tracked>(freed, n);
    pdf::TPDFObject *obj = arena->NewNumeric(n);
    return cache.Insert(n, 0, std::move(arena), obj);
}

pdf::TPDFObject *insert(pdf::TObjectCache &cache, std::set<int> &freed, int n) { return hold(cache, freed, n).get(); }

}  // namespace

TEST(ObjectCache, EvictsTheOldestLoadedAndFreesIt) {
    std::set<int> freed;
    pdf::TObjectCache cache(3);
    pdf::TPDFObject *first = insert(cache, freed, 1);
    insert(cache, freed, 2);
    insert(cache, freed, 3);
    pdf::TPDFObjectHold obj;
    ASSERT_TRUE(cache.Find(1, 0, obj));  // a hit does not move it
    EXPECT_EQ(obj.get(), first);
    EXPECT_FALSE(cache.Find(1, 1, obj));  // another generation is another object
    obj.reset();  // a handle would keep it
    insert(cache, freed, 4);
    EXPECT_EQ(freed, std::set<int>{1});
    EXPECT_FALSE(cache.Find(1, 0, obj));
    EXPECT_EQ(cache.Size(), 3u);
    // A failed load is cached as nullptr.
    cache.Insert(9, 0, nullptr, nullptr);
    ASSERT_TRUE(cache.Find(9, 0, obj));
    EXPECT_EQ(obj.get(), nullptr);
}

TEST(ObjectCache, AScopeKeepsEvictedObjectsUntilItEnds) {
    std::set<int> freed;
    pdf::TObjectCache cache(2);
    {
        pdf::TObjectCache::Scope outer(cache);
        pdf::TPDFObject *kept = insert(cache, freed, 1);
        {
            pdf::TObjectCache::Scope inner(cache);
            for (int n = 2; n <= 5; ++n)
                insert(cache, freed, n);
        }
        EXPECT_TRUE(freed.empty());
        EXPECT_EQ(kept->GetAsText(), "1");  // still alive: ASan would object otherwise
    }
    EXPECT_EQ(freed, (std::set<int>{1, 2, 3}));
    insert(cache, freed, 6);  // without a scope eviction frees at once
    EXPECT_EQ(freed, (std::set<int>{1, 2, 3, 4}));
}

TEST(ObjectCache, AHandleKeepsAnEvictedObjectUntilItGoes) {
    std::set<int> freed;
    pdf::TObjectCache cache(2);
    pdf::TPDFObjectHold kept = hold(cache, freed, 1);
    pdf::TPDFObjectHold found;
    ASSERT_TRUE(cache.Find(1, 0, found));
    for (int n = 2; n <= 4; ++n)
        insert(cache, freed, n);
    EXPECT_EQ(freed, std::set<int>{2});  // 1 is held twice, 2 by nobody
    EXPECT_EQ(kept->GetAsText(), "1");
    kept.reset();
    EXPECT_EQ(freed, std::set<int>{2});
    EXPECT_EQ(found->GetAsText(), "1");
    found.reset();
    EXPECT_EQ(freed, (std::set<int>{1, 2}));
}
