/*
 * Tests the red-black tree and the two dictionaries built on it. A tree holds record pointers
 * ordered by a comparison function, refuses a second item with an equal key, and is walked from
 * First through Successor until end. The object dictionary maps keys to object pointers and keeps
 * the first object given for each key. Clear leaves those objects alone. The string dictionary
 * uses the same tree as a plain ordered set of strings.
 */
#include "foundation/rb_dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace foundation;

namespace {

// Walks the tree from First through Successor until end(), so the vector lists the keys in the
// tree's sort order; it works for any dictionary that exposes Items().
template <typename Dictionary>
std::vector<std::string> keysInOrder(const Dictionary &d) {
    std::vector<std::string> keys;
    const auto &tree = d.Items();
    for (auto node = tree.First(); node != tree.end(); node = tree.Successor(node))
        keys.push_back((*node)->Key);
    return keys;
}

}  // namespace

TEST(TRBTree, AddOfAnEqualItemReturnsThePresentNode) {
    TRBTree<TStringRecord> tree(CompareKeys);
    TStringRecord a("a"), b("b"), otherA("a");
    EXPECT_TRUE(tree.Add(&b).second);
    EXPECT_TRUE(tree.Add(&a).second);
    // otherA has the same key as a but is a separate record, so Add must return the node that
    // already holds a and leave Count at 2.
    const auto [node, inserted] = tree.Add(&otherA);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(*node, &a);
    EXPECT_EQ(tree.Count(), 2u);
    EXPECT_EQ(*tree.First(), &a);
    EXPECT_EQ(*tree.Last(), &b);
    // The successor of the last node is end(), the same sentinel that stops keysInOrder.
    EXPECT_EQ(tree.Successor(tree.Last()), tree.end());
    EXPECT_EQ(*tree.Find(TStringRecord("b")), &b);
    EXPECT_EQ(tree.Find(TStringRecord("c")), tree.end());
}

TEST(TRBTree, EmptyTreeHasNoFirstOrLast) {
    TRBTree<TStringRecord> tree(CompareKeys);
    EXPECT_EQ(tree.First(), tree.end());
    EXPECT_EQ(tree.Last(), tree.end());
}

TEST(CompareKeys, OrdinalBytesWithPrefixFirst) {
    struct Case {
        const char *a, *b;
        int expected;
    };
    // CompareKeys is expected to return exactly -1, 0 or 1, comparing byte by byte: a prefix sorts
    // before the longer string, and 'B' (66) sorts before 'b' (98).
    const Case cases[] = {
        {"a", "b", -1}, {"b", "a", 1},  {"ab", "abc", -1}, {"", "a", -1},
        {"B", "b", -1}, {"x", "x", 0},  {"\xc3\xa4", "z", 1},  // bytes above 127 sort after ASCII
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompareKeys(TStringRecord(c.a), TStringRecord(c.b)), c.expected) << c.a << " " << c.b;
}

TEST(TRBTObjectDictionary, WalksInOrderAndKeysAreCaseSensitive) {
    int objects[4] = {};
    TRBTObjectDictionary<int> d;
    EXPECT_TRUE(d.AddObject("b", &objects[0]));
    EXPECT_TRUE(d.AddObject("a", &objects[1]));
    EXPECT_TRUE(d.AddObject("c", &objects[2]));
    EXPECT_TRUE(d.AddObject("B", &objects[3]));
    // Comparison is by byte, so the upper-case key B comes before every lower-case key.
    EXPECT_EQ(keysInOrder(d), (std::vector<std::string>{"B", "a", "b", "c"}));
    EXPECT_EQ(d.GetObject("b"), &objects[0]);
    EXPECT_EQ(d.GetObject("B"), &objects[3]);
    EXPECT_EQ(d.GetObject("x"), nullptr);
    // At turns a tree node into its dictionary item; the first node is the B entry.
    EXPECT_EQ(TRBTObjectDictionary<int>::At(d.Items().First()).Object, &objects[3]);
}

TEST(TRBTObjectDictionary, PresentKeyKeepsItsFirstObjectEvenWhenNone) {
    int first = 1, second = 2;
    TRBTObjectDictionary<int> d;
    EXPECT_TRUE(d.AddObject("k", &first));
    EXPECT_FALSE(d.AddObject("k", &second));
    EXPECT_EQ(d.GetObject("k"), &first);
    // A null object still occupies its key, so the second add is refused and GetObject returns
    // null; only FindItem tells a null entry from an absent one.
    EXPECT_TRUE(d.AddObject("n", nullptr));
    EXPECT_FALSE(d.AddObject("n", &second));
    EXPECT_EQ(d.GetObject("n"), nullptr);
    ASSERT_NE(d.FindItem("n"), nullptr);
    EXPECT_EQ(d.FindItem("n")->Key, "n");
    EXPECT_EQ(d.Count(), 2u);
}

TEST(TRBTObjectDictionary, ClearDoesNotFreeTheObjects) {
    struct Tracked {
        bool *destroyed;
        ~Tracked() { *destroyed = true; }
    };
    bool destroyed = false;
    {
        Tracked object{&destroyed};
        TRBTObjectDictionary<Tracked> d;
        d.AddObject("x", &object);
        d.Clear();
        EXPECT_EQ(d.Count(), 0u);
        EXPECT_EQ(d.GetObject("x"), nullptr);
        EXPECT_FALSE(destroyed);
        d.AddObject("y", &object);
    }  // the dictionary goes first; the object is freed only by its owner
    EXPECT_TRUE(destroyed);
}

TEST(TRBTStringDictionary, IsASetOfStrings) {
    TRBTStringDictionary d;
    // pear is added twice but appears once, and the walk returns the keys sorted.
    for (const char *s : {"pear", "apple", "pear", "fig"})
        d.Add(s);
    EXPECT_EQ(keysInOrder(d), (std::vector<std::string>{"apple", "fig", "pear"}));
    EXPECT_TRUE(d.Contains("fig"));
    EXPECT_FALSE(d.Contains("Fig"));
}
