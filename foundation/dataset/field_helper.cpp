/*
 * Implements the field-name cache's node ordering and lookup: nodes are ordered by key text, and
 * Find searches with a probe node that carries only the key.
 */
#include "foundation/dataset/field_helper.h"

#include <memory>

namespace foundation {

int TTreeItem::Compare(const TBinTreeItem &node) const {
    const int c = Key.compare(static_cast<const TTreeItem &>(node).Key);
    // Reverses std::string::compare's sign: a key sorting before the other node's key gives 1.
    return c < 0 ? 1 : c > 0 ? -1 : 0;
}

void TTreeItem::Copy(TBinTreeItem &target) const {
    auto &t = static_cast<TTreeItem &>(target);
    t.Key = Key;
    t.Field = Field;
}

TTreeItem *TFieldHelper::Find(const std::string &key) {
    const TTreeItem probe(key, nullptr);
    return tree_.Search(probe) ? static_cast<TTreeItem *>(tree_.Founded()) : nullptr;
}

void TFieldHelper::Add(std::string key, TField *field) { tree_.Add(std::make_unique<TTreeItem>(std::move(key), field)); }

}  // namespace foundation
