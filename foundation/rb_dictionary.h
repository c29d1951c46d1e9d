#pragma once

#include "foundation/rb_tree.h"

#include <memory>
#include <string>
#include <string_view>

namespace foundation {

// The key record of the string dictionaries; the object dictionary's records extend it.
struct TStringRecord {
    explicit TStringRecord(std::string key) : Key(std::move(key)) {}
    virtual ~TStringRecord() = default;
    std::string Key;
};

// A key and an object the dictionary does not own.
template <typename T>
struct TObjectString : TStringRecord {
    TObjectString(std::string key, T *object) : TStringRecord(std::move(key)), Object(object) {}
    T *Object;
};

// Ordinal, case-sensitive byte comparison of the keys (a proper prefix first): -1, 0 or 1.
int CompareKeys(const TStringRecord &a, const TStringRecord &b);

// A red-black tree of key records ordered by CompareKeys. The dictionary owns the records,
// never the objects they point to.
class TRBCustomDictionary {
public:
    using Tree = TRBTree<TStringRecord>;

    virtual ~TRBCustomDictionary();
    TRBCustomDictionary(const TRBCustomDictionary &) = delete;
    TRBCustomDictionary &operator=(const TRBCustomDictionary &) = delete;

    // Disposes every record, first to last, and empties the tree.
    void Clear();
    // The record of Key, or none.
    const TStringRecord *FindItem(std::string_view Key) const;
    // For in-order walks: First() to Last() through Successor().
    const Tree &Items() const { return tree_; }
    std::size_t Count() const { return tree_.Count(); }

protected:
    TRBCustomDictionary();
    // Takes Record over when its key is new (true); otherwise frees it and leaves the present one.
    bool Insert(std::unique_ptr<TStringRecord> Record);

private:
    Tree tree_;
};

// A set of strings.
class TRBTStringDictionary : public TRBCustomDictionary {
public:
    TRBTStringDictionary() = default;
    // True when Key was new.
    bool Add(std::string Key) { return Insert(std::make_unique<TStringRecord>(std::move(Key))); }
    bool Contains(std::string_view Key) const { return FindItem(Key) != nullptr; }
};

// A map from strings to objects that stay their owner's: clearing the dictionary frees none.
template <typename T>
class TRBTObjectDictionary : public TRBCustomDictionary {
public:
    TRBTObjectDictionary() = default;

    const TObjectString<T> *FindItem(std::string_view Key) const {
        return static_cast<const TObjectString<T> *>(TRBCustomDictionary::FindItem(Key));
    }
    // The object stored under Key, or none.
    T *GetObject(std::string_view Key) const {
        const TObjectString<T> *item = FindItem(Key);
        return item ? item->Object : nullptr;
    }
    // Stores Obj under Key when Key is new (true); a present key keeps its first object.
    bool AddObject(std::string Key, T *Obj) {
        return Insert(std::make_unique<TObjectString<T>>(std::move(Key), Obj));
    }
    // The record at a node of an in-order walk.
    static const TObjectString<T> &At(Tree::Node node) { return static_cast<const TObjectString<T> &>(**node); }
};

}  // namespace foundation
