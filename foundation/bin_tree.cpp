#include "foundation/bin_tree.h"

#include <algorithm>
#include <utility>

namespace foundation {

using Link = std::unique_ptr<TBinTreeItem>;

// The AVL steps on owning links. Balance is height(right) - height(left); the rotations keep it
// right for every case by the general update rules, so insertion and deletion share them.
struct AvlOps {
    static void rotateLeft(Link &p) {
        Link b = std::move(p->right_);
        p->right_ = std::move(b->left_);
        p->balance_ = p->balance_ - 1 - std::max(b->balance_, 0);
        b->balance_ = b->balance_ - 1 + std::min(p->balance_, 0);
        b->left_ = std::move(p);
        p = std::move(b);
    }

    static void rotateRight(Link &p) {
        Link b = std::move(p->left_);
        p->left_ = std::move(b->right_);
        p->balance_ = p->balance_ + 1 - std::min(b->balance_, 0);
        b->balance_ = b->balance_ + 1 + std::max(p->balance_, 0);
        b->right_ = std::move(p);
        p = std::move(b);
    }

    // Repairs a node whose balance reached -2 or +2 with a single or a double rotation.
    static void rebalance(Link &p) {
        if (p->balance_ < -1) {
            if (p->left_->balance_ > 0)
                rotateLeft(p->left_);
            rotateRight(p);
        } else if (p->balance_ > 1) {
            if (p->right_->balance_ < 0)
                rotateRight(p->right_);
            rotateLeft(p);
        }
    }

    // Height change of a subtree after one of its children changed by delta (+1 grew, -1 shrank).
    // Returns how the height of p's subtree changed.
    static int childChanged(Link &p, bool leftChild, int delta) {
        const int before = p->balance_;
        p->balance_ += leftChild ? -delta : delta;
        if (p->balance_ == 2 || p->balance_ == -2) {
            rebalance(p);
            // After a repair the subtree grew back to its old height on insertion; on deletion it
            // shrank unless the single rotation left the new top leaning.
            return delta > 0 ? 0 : (p->balance_ == 0 ? -1 : 0);
        }
        if (delta > 0)
            return p->balance_ != 0 ? 1 : 0;
        return before != 0 && p->balance_ == 0 ? -1 : 0;
    }

    // Returns the height change; inserted tells whether Item was stored.
    static int insert(Link &p, Link &item, bool &inserted) {
        if (!p) {
            item->left_.reset();
            item->right_.reset();
            item->balance_ = 0;
            item->Count = 1;
            p = std::move(item);
            inserted = true;
            return 1;
        }
        const int c = item->Compare(*p);
        if (c == 0) {
            ++p->Count;
            item.reset();
            inserted = false;
            return 0;
        }
        const bool left = c > 0;
        const int grew = insert(left ? p->left_ : p->right_, item, inserted);
        return grew ? childChanged(p, left, 1) : 0;
    }

    // Unlinks the rightmost node of p's subtree into out, replacing it by its left child.
    static int unlinkRightmost(Link &p, Link &out) {
        if (!p->right_) {
            Link left = std::move(p->left_);
            out = std::move(p);
            p = std::move(left);
            return -1;
        }
        const int shrank = unlinkRightmost(p->right_, out);
        return shrank ? childChanged(p, false, -1) : 0;
    }

    // Returns the height change; freed receives the node that leaves the tree.
    static int remove(Link &p, const TBinTreeItem &probe, Link &freed) {
        if (!p)
            return 0;
        const int c = probe.Compare(*p);
        if (c != 0) {
            const bool left = c > 0;
            const int shrank = remove(left ? p->left_ : p->right_, probe, freed);
            return shrank ? childChanged(p, left, -1) : 0;
        }
        if (!p->right_ || !p->left_) {
            Link child = std::move(p->right_ ? p->right_ : p->left_);
            freed = std::move(p);
            p = std::move(child);
            return -1;
        }
        // Both children: the in-order predecessor's data moves into this node, and the
        // predecessor's own node is the one that goes.
        Link predecessor;
        const int shrank = unlinkRightmost(p->left_, predecessor);
        predecessor->Copy(*p);
        p->Count = predecessor->Count;
        freed = std::move(predecessor);
        return shrank ? childChanged(p, true, -1) : 0;
    }

    static void list(TBinTreeItem *p) {
        while (p) {
            list(p->left_.get());
            p->List();
            p = p->right_.get();
        }
    }
};

TBinTreeItem::~TBinTreeItem() = default;

TBinTree::~TBinTree() { Clear(); }

bool TBinTree::Add(std::unique_ptr<TBinTreeItem> Item) {
    bool inserted = false;
    AvlOps::insert(root_, Item, inserted);
    if (inserted)
        ++count_;
    return inserted;
}

bool TBinTree::Search(const TBinTreeItem &Probe) {
    TBinTreeItem *p = root_.get();
    while (p) {
        const int c = Probe.Compare(*p);
        if (c == 0) {
            founded_ = p;
            return true;
        }
        p = c > 0 ? p->Left() : p->Right();
    }
    return false;
}

bool TBinTree::Delete(const TBinTreeItem &Probe) {
    Link freed;
    AvlOps::remove(root_, Probe, freed);
    if (!freed)
        return false;
    founded_ = nullptr;
    --count_;
    return true;
}

void TBinTree::List() { AvlOps::list(root_.get()); }

void TBinTree::Clear() {
    // The height is logarithmic, so freeing through the owning links recurses only that deep.
    root_.reset();
    founded_ = nullptr;
    count_ = 0;
}

}  // namespace foundation
