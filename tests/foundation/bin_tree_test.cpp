#include "foundation/bin_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using foundation::TBinTree;
using foundation::TBinTreeItem;

namespace {

// A text item; counts how many items are alive so that frees can be checked.
class TextItem : public TBinTreeItem {
public:
    explicit TextItem(std::string text, std::vector<std::string> *listed = nullptr)
        : Text(std::move(text)), listed_(listed) {
        ++alive;
    }
    ~TextItem() override { --alive; }

    int Compare(const TBinTreeItem &Node) const override {
        const int c = static_cast<const TextItem &>(Node).Text.compare(Text);
        return c > 0 ? 1 : (c < 0 ? -1 : 0);
    }
    void Copy(TBinTreeItem &Target) const override { static_cast<TextItem &>(Target).Text = Text; }
    void List() override {
        if (listed_)
            listed_->push_back(Text);
    }

    std::string Text;
    static inline int alive = 0;

private:
    std::vector<std::string> *listed_;
};

std::unique_ptr<TextItem> item(const std::string &text, std::vector<std::string> *listed = nullptr) {
    return std::make_unique<TextItem>(text, listed);
}

// Checks order, AVL balances and heights; returns the height.
int check(const TBinTreeItem *p, const std::string *low, const std::string *high) {
    if (!p)
        return 0;
    const auto &text = static_cast<const TextItem *>(p)->Text;
    if (low) {
        EXPECT_LT(*low, text);
    }
    if (high) {
        EXPECT_LT(text, *high);
    }
    const int l = check(p->Left(), low, &text);
    const int r = check(p->Right(), &text, high);
    EXPECT_EQ(p->Balance(), r - l) << text;
    EXPECT_LE(std::abs(r - l), 1) << text;
    return 1 + std::max(l, r);
}

void inOrder(const TBinTreeItem *p, std::map<std::string, int> &out) {
    if (!p)
        return;
    inOrder(p->Left(), out);
    out[static_cast<const TextItem *>(p)->Text] = p->Count;
    inOrder(p->Right(), out);
}

}  // namespace

TEST(TBinTree, AddingAnEqualItemCountsItAndFreesTheNewOne) {
    TBinTree tree;
    EXPECT_TRUE(tree.Add(item("a")));
    EXPECT_EQ(TextItem::alive, 1);
    EXPECT_FALSE(tree.Add(item("a")));
    EXPECT_EQ(TextItem::alive, 1);
    EXPECT_EQ(tree.Count(), 1u);
    EXPECT_EQ(tree.Root()->Count, 2);
}

TEST(TBinTree, DeletingTheRootOfThreeLeavesThePredecessorsDataInItsPlace) {
    TBinTree tree;
    std::vector<std::string> listed;
    for (const char *s : {"b", "a", "c"})
        tree.Add(item(s, &listed));
    TBinTreeItem *root = tree.Root();
    ASSERT_EQ(static_cast<TextItem *>(root)->Text, "b");
    EXPECT_TRUE(tree.Delete(TextItem("b")));
    EXPECT_EQ(tree.Root(), root);  // the node stays, its data is the predecessor's
    EXPECT_EQ(static_cast<TextItem *>(root)->Text, "a");
    tree.List();
    EXPECT_EQ(listed, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(tree.Count(), 2u);
    EXPECT_FALSE(tree.Delete(TextItem("b")));
}

TEST(TBinTree, SearchSetsFoundedAndDeleteClearsIt) {
    TBinTree tree;
    for (const char *s : {"m", "f", "t", "a"})
        tree.Add(item(s));
    EXPECT_FALSE(tree.Search(TextItem("x")));
    EXPECT_EQ(tree.Founded(), nullptr);
    ASSERT_TRUE(tree.Search(TextItem("f")));
    EXPECT_EQ(static_cast<TextItem *>(tree.Founded())->Text, "f");
    tree.Delete(TextItem("f"));
    EXPECT_EQ(tree.Founded(), nullptr);
}

TEST(TBinTree, TableOfOperationsMatchesACountedMap) {
    struct Op {
        char kind;  // '+' add, '-' delete, '?' search
        const char *text;
        bool result;
    };
    const Op ops[] = {
        {'+', "d", true},  {'+', "b", true},  {'+', "f", true},  {'+', "b", false},
        {'?', "b", true},  {'?', "c", false}, {'+', "a", true},  {'+', "c", true},
        {'-', "d", true},  {'-', "d", false}, {'?', "d", false}, {'-', "b", true},
        {'+', "e", true},  {'-', "a", true},  {'-', "zz", false}, {'?', "c", true},
    };
    TBinTree tree;
    std::map<std::string, int> model;
    for (const Op &op : ops) {
        bool got = false;
        switch (op.kind) {
        case '+':
            got = tree.Add(item(op.text));
            ++model[op.text];
            break;
        case '-':
            got = tree.Delete(TextItem(op.text));
            model.erase(op.text);
            break;
        default:
            got = tree.Search(TextItem(op.text));
        }
        EXPECT_EQ(got, op.result) << op.kind << op.text;
        std::map<std::string, int> seen;
        inOrder(tree.Root(), seen);
        EXPECT_EQ(seen, model) << op.kind << op.text;
        check(tree.Root(), nullptr, nullptr);
    }
}

TEST(TBinTree, RandomOperationsKeepOrderBalanceAndCounts) {
    std::mt19937 rng(1234);
    TBinTree tree;
    std::map<std::string, int> model;
    for (int step = 0; step < 20000; ++step) {
        const std::string key = std::to_string(rng() % 500);
        const int action = static_cast<int>(rng() % 3);
        if (action < 2) {
            EXPECT_EQ(tree.Add(item(key)), model.count(key) == 0);
            ++model[key];
        } else {
            EXPECT_EQ(tree.Delete(TextItem(key)), model.erase(key) == 1);
        }
        if (step % 500 == 0) {
            std::map<std::string, int> seen;
            inOrder(tree.Root(), seen);
            ASSERT_EQ(seen, model);
            check(tree.Root(), nullptr, nullptr);
        }
        ASSERT_EQ(tree.Count(), model.size());
    }
    const int height = check(tree.Root(), nullptr, nullptr);
    EXPECT_LE(height, 1.45 * std::log2(model.size() + 2));
    tree.Clear();
    EXPECT_EQ(tree.Root(), nullptr);
}

TEST(TBinTree, DestructionFreesEveryItem) {
    {
        TBinTree tree;
        for (int i = 0; i < 1000; ++i)
            tree.Add(item(std::to_string(i)));
    }
    EXPECT_EQ(TextItem::alive, 0);
}
