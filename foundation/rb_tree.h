#pragma once

#include <cstddef>
#include <iterator>
#include <set>
#include <utility>

namespace foundation {

// Ordered set of item pointers under a caller-given comparison (a red-black tree). The tree
// never owns its items. Nodes are positions in the order; the end position stands for "none".
template <typename Item>
class TRBTree {
public:
    // Negative when a sorts before b, 0 when equal, positive when after.
    using CompareFunc = int (*)(const Item &a, const Item &b);

private:
    struct Less {
        CompareFunc compare;
        bool operator()(const Item *a, const Item *b) const { return compare(*a, *b) < 0; }
    };
    using Set = std::set<Item *, Less>;

public:
    using Node = typename Set::const_iterator;

    explicit TRBTree(CompareFunc Compare) : items_(Less{Compare}) {}

    // The node whose item equals Item, or end().
    Node Find(const Item &item) const { return items_.find(const_cast<Item *>(&item)); }
    // Inserts Item and returns its node with true; when an equal item is present, returns that
    // item's node with false and the caller keeps its Item.
    std::pair<Node, bool> Add(Item *item) { return items_.insert(item); }
    // Forgets every item (none is freed).
    void Clear() { items_.clear(); }

    Node First() const { return items_.begin(); }
    Node Last() const { return items_.empty() ? items_.end() : std::prev(items_.end()); }
    Node Successor(Node node) const { return std::next(node); }
    Node end() const { return items_.end(); }
    Node begin() const { return items_.begin(); }
    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }

private:
    Set items_;
};

}  // namespace foundation
