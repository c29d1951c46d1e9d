#pragma once

#include <cstddef>
#include <memory>

namespace foundation {

class TBinTree;
struct AvlOps;

// One entry of a TBinTree and at the same time its node. Derived classes carry the data and
// decide the order. An equal item added again is not stored twice; its Count grows instead.
class TBinTreeItem {
public:
    TBinTreeItem() = default;
    virtual ~TBinTreeItem();
    TBinTreeItem(const TBinTreeItem &) = delete;
    TBinTreeItem &operator=(const TBinTreeItem &) = delete;

    // Positive when this item sorts before Node, negative when after, 0 when equal.
    virtual int Compare(const TBinTreeItem &Node) const = 0;
    // Copies this item's data into Target (used when a deleted node takes its predecessor's place).
    virtual void Copy(TBinTreeItem &Target) const = 0;
    // Called for every item, in order, by TBinTree::List.
    virtual void List() = 0;

    TBinTreeItem *Left() const { return left_.get(); }
    TBinTreeItem *Right() const { return right_.get(); }
    int Balance() const { return balance_; }  // height of right minus height of left: -1, 0, +1

    int Count = 0;  // how often an equal item was added

private:
    friend class TBinTree;
    friend struct AvlOps;
struct AvlOps;
    std::unique_ptr<TBinTreeItem> left_;
    std::unique_ptr<TBinTreeItem> right_;
    int balance_ = 0;
};

// AVL tree that owns its items and counts duplicates instead of storing them.
class TBinTree {
public:
    TBinTree() = default;
    ~TBinTree();
    TBinTree(const TBinTree &) = delete;
    TBinTree &operator=(const TBinTree &) = delete;

    // Takes Item over. True when inserted; false when an equal item was present: that item's
    // Count grows by 1 and Item is freed.
    bool Add(std::unique_ptr<TBinTreeItem> Item);
    // True when an item equal to Probe exists; it is then available as Founded().
    bool Search(const TBinTreeItem &Probe);
    // Removes and frees the item equal to Probe; false when there is none. Probe stays the caller's.
    bool Delete(const TBinTreeItem &Probe);
    // Calls List on every item in order.
    void List();
    // Frees every item.
    void Clear();

    TBinTreeItem *Root() const { return root_.get(); }
    // The item found by the last successful Search; none after a Delete, which may free it.
    TBinTreeItem *Founded() const { return founded_; }
    std::size_t Count() const { return count_; }

private:
    std::unique_ptr<TBinTreeItem> root_;
    TBinTreeItem *founded_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace foundation
