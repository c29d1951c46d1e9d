#pragma once

#include <string>
#include <string_view>

#include "foundation/bin_tree.h"

namespace foundation {

class TField;

// A node of the field-name cache: the lower-case name and its field (null when none has it).
class TTreeItem : public TBinTreeItem {
public:
    TTreeItem(std::string key, TField *field) : Key(std::move(key)), Field(field) {}
    int Compare(const TBinTreeItem &node) const override;
    void Copy(TBinTreeItem &target) const override;
    void List() override {}

    std::string Key;
    TField *Field;
};

// The dataset's field-name cache: names looked up once through the field list, then by tree.
class TFieldHelper {
public:
    // The cached node of a lower-case name, or null when it was never looked up.
    TTreeItem *Find(const std::string &key);
    void Add(std::string key, TField *field);

private:
    TBinTree tree_;
};

}  // namespace foundation
