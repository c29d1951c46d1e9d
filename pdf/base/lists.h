#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The PDF library's own list classes. Index errors of TList7 raise platform::EListError with the
// class library's message names ("SListIndexError", ...).
namespace pdf {

// Strings with an untyped object per item; never owns the objects.
class TTarnwellStringList {
public:
    TTarnwellStringList() = default;
    virtual ~TTarnwellStringList() = default;

    int Add(std::string_view text) { return AddObject(text, nullptr); }
    // Appends, or inserts at the sorted place; a duplicate that is not accepted is not inserted
    // and the index of the existing text is returned.
    int AddObject(std::string_view text, void *object);
    void AddStrings(const TTarnwellStringList &list);
    void Clear();
    void Delete(int index);  // out of range: ignored
    void Exchange(int i, int j);
    // Binary search; with accepted duplicates the index is that of the first equal text.
    bool Find(std::string_view text, int &index) const;
    // Empty out of range (the original left that undefined).
    std::string GetString(int index) const;
    int GetCount() const { return static_cast<int>(items_.size()); }
    void *GetObject(int index) const;
    void PutObject(int index, void *object);
    void Insert(int index, std::string_view text) { InsertObject(index, text, nullptr); }
    void InsertObject(int index, std::string_view text, void *object);  // index < 0 or > count: ignored
    int IndexOf(std::string_view text) const;
    int IndexOfName(std::string_view name) const;  // first "name=value" item
    std::string GetValue(std::string_view name) const;
    int IndexOfObject(const void *object) const;
    void SetSorted(bool sorted);
    void SetAcceptDuplicates(bool accept) { acceptDuplicates_ = accept; }
    void Sort();
    std::string GetText() const;  // every item followed by CR LF
    void SetCapacity(int n);

protected:
    bool caseSensitive_ = false;

private:
    int Compare(std::string_view a, std::string_view b) const;
    void QuickSort(int lo, int hi);

    struct Item {
        std::string text;
        void *object = nullptr;
    };
    std::vector<Item> items_;
    bool sorted_ = false;
    bool acceptDuplicates_ = false;
};

class TTarnwellCaseSensitiveStringList : public TTarnwellStringList {
public:
    TTarnwellCaseSensitiveStringList() { caseSensitive_ = true; }
};

class TTarnwellIntegerList {
public:
    int Add(std::int32_t value);
    std::int32_t GetValue(int index) const;  // 0 out of range
    int IndexOf(std::int32_t value) const;
    int GetCount() const { return static_cast<int>(values_.size()); }
    void Sort();

private:
    std::vector<std::int32_t> values_;
};

class TSortedNumberList {
public:
    void Add(std::int32_t value) { list_.Add(value); }
    void Sort() { list_.Sort(); }
    // The first number above value, scanning from a start guessed by halving; the last number when
    // none is above (callers that need an end past the last number must check), 0 when empty.
    std::int32_t NextAbove(std::int32_t value) const;
    int GetCount() const { return list_.GetCount(); }

private:
    TTarnwellIntegerList list_;
};

// The library's pointer list with the class library's growth and errors.
class TList7 {
public:
    enum class Action { Added, Deleted };
    static constexpr int kMaxListSize = 134217727;

    virtual ~TList7();
    int Add(void *item);
    void Delete(int index);
    void *Get(int index) const;
    int IndexOf(const void *item) const;
    void SetCapacity(int n);
    void SetCount(int n);
    virtual void Clear();
    int GetCount() const { return static_cast<int>(items_.size()); }

protected:
    virtual void Grow();
    virtual void Notify(void *item, Action action);
    [[noreturn]] virtual void Error(const char *message, int value);

private:
    std::vector<void *> items_;
    int capacity_ = 0;
};

// A TList7 of T that frees deleted items when it owns its objects.
template <typename T>
class TObjectList : public TList7 {
public:
    explicit TObjectList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
    ~TObjectList() override { Clear(); }
    int Add(T *object) { return TList7::Add(object); }
    T *GetItem(int index) const { return static_cast<T *>(Get(index)); }
    int IndexOf(const T *object) const { return TList7::IndexOf(object); }

protected:
    void Notify(void *item, Action action) override {
        if (ownsObjects_ && action == Action::Deleted)
            std::unique_ptr<T>(static_cast<T *>(item)).reset();
    }

private:
    bool ownsObjects_;
};

// Appends a copy of a record to a record list.
template <typename T>
void AddImageListItem(std::vector<T> &list, const T &item) {
    list.push_back(item);
}

}  // namespace pdf
