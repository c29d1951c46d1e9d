/*
 * Owns key records that the tree holds as raw pointers, ordered by CompareKeys.
 */
#include "foundation/rb_dictionary.h"

namespace foundation {

int CompareKeys(const TStringRecord &a, const TStringRecord &b) {
    const int c = a.Key.compare(b.Key);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TRBCustomDictionary::TRBCustomDictionary() : tree_(CompareKeys) {}

TRBCustomDictionary::~TRBCustomDictionary() { Clear(); }

void TRBCustomDictionary::Clear() {
    // Because the tree holds only raw pointers, each record is freed during the walk before the
    // tree drops its nodes.
    for (auto node = tree_.First(); node != tree_.end(); node = tree_.Successor(node))
        std::unique_ptr<TStringRecord> dispose(*node);
    tree_.Clear();
}

const TStringRecord *TRBCustomDictionary::FindItem(std::string_view Key) const {
    const TStringRecord probe{std::string(Key)};
    const auto node = tree_.Find(probe);
    return node == tree_.end() ? nullptr : *node;
}

bool TRBCustomDictionary::Insert(std::unique_ptr<TStringRecord> Record) {
    const auto [node, inserted] = tree_.Add(Record.get());
    // Only a new key transfers ownership; a duplicate is freed when Record leaves scope.
    if (inserted)
        Record.release();
    return inserted;
}

}  // namespace foundation
