#pragma once

#include "platform/stream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Base of the objects that ride on list entries (a title beside a folder name, say). A list frees
// them only when OwnsObjects is set.
class TObject {
public:
    virtual ~TObject() = default;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
// The class library's abstract string list; here there is one implementation.
using TStrings = TStringList;
// Custom comparison for CustomSort: <0, 0, >0 for the entries at index1 and index2.
using TStringListSortCompare = std::function<int(TStringList &list, int index1, int index2)>;

// The class library's string list on UTF-8 text: entries with an object each, sorted or not,
// name=value access, text and comma text, files with CR LF lines.
class TStringList {
public:
    TStringList() = default;
    virtual ~TStringList();
    TStringList(const TStringList &) = delete;
    TStringList &operator=(const TStringList &) = delete;

    // Entries. Indexes out of range raise EListError "Der Index der Liste überschreitet das Maximum (%d)".
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string &Strings(int index) const;
    const std::string &operator[](int index) const { return Strings(index); }
    void SetString(int index, const std::string &s);  // raises in sorted mode
    TObject *Objects(int index) const;

    // Appends (unsorted) or inserts at the sorted place; returns the index (-1 when a duplicate was
    // ignored). dupError raises EListError.
    virtual int Add(const std::string &s);
    virtual int AddObject(const std::string &s, TObject *object);
    void AddStrings(const TStringList &source);
    void Insert(int index, const std::string &s);  // raises in sorted mode
    void InsertObject(int index, const std::string &s, TObject *object);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    virtual void Assign(const TStringList &source);

    // Index of the first entry equal to s under CompareStrings (-1 when none); binary search
    // when sorted.
    virtual int IndexOf(const std::string &s) const;
    int IndexOfObject(const TObject *object) const;
    // Binary search of a sorted list: true when found; index is the place of s or where it belongs.
    bool Find(const std::string &s, int &index) const;

    // Sorting.
    void SetSorted(bool sorted);
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare &compare);
    // Locale-aware comparison, case-sensitive only when CaseSensitive.
    virtual int CompareStrings(const std::string &a, const std::string &b) const;

    // Entries "name=value" (the separator is NameValueSeparator, "=" by default).
    virtual char NameValueSeparator() const { return separator_; }
    virtual void SetNameValueSeparator(char c) { separator_ = c; }
    std::string Names(int index) const;
    virtual int IndexOfName(const std::string &name) const;
    virtual std::string Values(const std::string &name) const;
    // A non-empty value replaces or appends "name=value"; an empty value deletes the entry.
    virtual void SetValues(const std::string &name, const std::string &value);
    virtual std::string ValueFromIndex(int index) const;

    // Every entry followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, CR or LF; a character 0 ends the text.
    void SetText(const std::string &text);
    // Entries separated by ",", an entry holding blanks, control characters, quotes or commas in
    // double quotes (inner quotes doubled); a single empty entry is "".
    std::string CommaText() const;
    // Splits at commas and blanks outside double quotes.
    void SetCommaText(const std::string &text);

    // Text files: written as UTF-8 with CR LF after every line; read as UTF-8 with the bytes that
    // are not UTF-8 taken as Windows-1252.
    void LoadFromStream(TStream &stream);
    void SaveToStream(TStream &stream) const;
    void LoadFromFile(const std::filesystem::path &fileName);
    void SaveToFile(const std::filesystem::path &fileName) const;

    // When set, the list frees the objects of deleted entries and its own at the end.
    void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }

    // Change notifications, once per outermost BeginUpdate/EndUpdate pair.
    void BeginUpdate();
    void EndUpdate();
    std::function<void(TStringList &)> OnChanging;
    std::function<void(TStringList &)> OnChange;

    std::vector<std::string> ToVector() const;

protected:
    virtual void Changing();
    virtual void Changed();
    void QuickSort(int left, int right, const TStringListSortCompare &compare);
    void ExchangeItems(int index1, int index2);

private:
    struct Item {
        std::string text;
        TObject *object = nullptr;
    };
    void checkIndex(int index) const;
    void insertItem(int index, const std::string &s, TObject *object);
    void freeObject(TObject *object);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    bool ownsObjects_ = false;
    TDuplicates duplicates_ = dupIgnore;
    char separator_ = '=';
    int updateCount_ = 0;
};

}  // namespace platform
