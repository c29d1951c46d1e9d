/*
 * Checks the list classes: sorted string lists that ignore case and drop or keep duplicates,
 * name=value lookup, bad indexes that are ignored or raise EListError, object lists that may own
 * their items, and the number list's NextAbove search. Each test builds its own list, so no state
 * passes between them.
 */
#include "pdf/base/lists.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace {

// Sorting puts each Add at its sorted index, so "alpha" added after "beta" returns 0, and "Gamma"
// lands at 2 because case is ignored. GetString past the end returns an empty string.
TEST(Lists, SortedStringListKeepsOneOfEqualTexts) {
    pdf::TTarnwellStringList list;
    list.SetSorted(true);
    EXPECT_EQ(list.Add("beta"), 0);
    EXPECT_EQ(list.Add("alpha"), 0);
    EXPECT_EQ(list.Add("Gamma"), 2);
    EXPECT_EQ(list.Add("ALPHA"), 0);  // no case, no duplicates: the existing index
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.IndexOf("gamma"), 2);
    EXPECT_EQ(list.GetText(), "alpha\r\nbeta\r\nGamma\r\n");
    EXPECT_EQ(list.GetString(7), "");
}

// With duplicates accepted and case counting, Find reports the lowest of the equal entries: the
// three "b" sit at 2, 3 and 4, and Find gives 2.
TEST(Lists, AcceptedDuplicatesFindTheFirst) {
    pdf::TTarnwellCaseSensitiveStringList list;
    list.SetAcceptDuplicates(true);
    list.SetSorted(true);
    for (const char *t : {"b", "a", "b", "B", "b"})
        list.Add(t);
    int index = -1;
    ASSERT_TRUE(list.Find("b", index));
    EXPECT_EQ(index, 2);  // B a b b b: upper case sorts first when case counts
    EXPECT_EQ(list.GetString(0), "B");
}

// A line's name is the text before its first '=', matched without case, and the value is
// everything after it, so later '=' stay in the value. Delete and Insert at bad indexes leave the
// count unchanged, and GetObject past the end gives nullptr.
TEST(Lists, NamesAndValuesAndBadIndexes) {
    pdf::TTarnwellStringList list;
    list.Add("Key=Value=More");
    list.Add("Other=1");
    EXPECT_EQ(list.IndexOfName("other"), 1);
    EXPECT_EQ(list.GetValue("KEY"), "Value=More");
    EXPECT_EQ(list.GetValue("none"), "");
    list.Delete(5);
    list.Insert(9, "x");
    EXPECT_EQ(list.GetCount(), 2);
    int object = 0;
    list.PutObject(1, &object);
    EXPECT_EQ(list.IndexOfObject(&object), 1);
    EXPECT_EQ(list.GetObject(3), nullptr);
}

// NextAbove returns the first entry greater than the value, or the last entry when none is
// greater, and 0 on an empty list: 25 gives 30, and 99 also gives 30.
TEST(Lists, NextAboveTable) {
    pdf::TSortedNumberList numbers;
    EXPECT_EQ(numbers.NextAbove(5), 0);
    for (int v : {30, 10, 20})
        numbers.Add(v);
    numbers.Sort();
    const std::pair<int, int> cases[] = {{10, 20}, {25, 30}, {30, 30}, {99, 30}, {5, 10}};
    for (const auto &[value, next] : cases)
        EXPECT_EQ(numbers.NextAbove(value), next) << value;
}

// Unlike the string lists, TList7 throws for a bad index, a capacity below the count or a negative
// count. Raising the count fills the new slots with nullptr.
TEST(Lists, List7RaisesListErrors) {
    pdf::TList7 list;
    int a = 1, b = 2, c = 3;
    for (int *p : {&a, &b, &c})
        list.Add(p);
    try {
        list.Delete(5);
        FAIL();
    } catch (const platform::EListError &e) {
        EXPECT_STREQ(e.what(), "SListIndexError");
    }
    EXPECT_THROW(list.SetCapacity(2), platform::EListError);
    EXPECT_THROW(list.SetCount(-1), platform::EListError);
    list.SetCount(5);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.IndexOf(&b), 1);
}

struct Counted {
    explicit Counted(int &alive) : alive_(alive) { ++alive_; }
    ~Counted() { --alive_; }
    int &alive_;
};

// The flag given to TObjectList decides ownership: an owning list destroys an item on Delete and
// the rest when it leaves scope, while a borrowing one leaves its items alive.
TEST(Lists, OwningObjectListFreesItsItems) {
    int alive = 0;
    {
        pdf::TObjectList<Counted> list(true);
        for (int i = 0; i < 3; ++i)
            list.Add(std::make_unique<Counted>(alive).release());
        list.Delete(0);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
    Counted kept(alive);
    {
        pdf::TObjectList<Counted> borrowed(false);
        borrowed.Add(&kept);
    }
    EXPECT_EQ(alive, 1);
}

// AddImageListItem appends to a plain vector of any record type.
TEST(Lists, ImageListAppendCopiesRecords) {
    struct Record {
        std::string data;
        int kind;
    };
    std::vector<Record> list;
    pdf::AddImageListItem(list, Record{"a", 1});
    pdf::AddImageListItem(list, Record{"b", 2});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].data, "b");
}

}  // namespace
