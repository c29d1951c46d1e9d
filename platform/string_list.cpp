/*
 * Keeps the entries as text-object pairs in one vector. In sorted mode Find places each added
 * string by binary search under CompareStrings, while SetString, Insert and a replacing SetValues
 * raise EListError. Every change is wrapped in Changing and Changed, which fire OnChanging and
 * OnChange only while no BeginUpdate is open, so SetText, SetCommaText and Assign notify once.
 */
#include "platform/string_list.h"

#include "platform/quick_sort.h"

#include "platform/case_fold.h"
#include "platform/cp1252.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"

#include <algorithm>

namespace platform {

TStringList::~TStringList() {
    if (ownsObjects_)
        for (Item &item : items_)
            freeObject(item.object);
}

void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(FormatMessage(msg::SListIndexError, std::to_string(index)));
}

void TStringList::freeObject(TObject *object) { delete object; }

const std::string &TStringList::Strings(int index) const {
    checkIndex(index);
    return items_[static_cast<std::size_t>(index)].text;
}

void TStringList::SetString(int index, const std::string &s) {
    if (sorted_)
        throw EListError(msg::SSortedListError);
    checkIndex(index);
    Changing();
    items_[static_cast<std::size_t>(index)].text = s;
    Changed();
}

TObject *TStringList::Objects(int index) const {
    checkIndex(index);
    return items_[static_cast<std::size_t>(index)].object;
}

int TStringList::Add(const std::string &s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string &s, TObject *object) {
    int index = Count();
    // Unsorted lists append at Count. Sorted ones take the index Find gives, the matching or
    // insertion place, and with dupAccept a duplicate goes in before its equals.
    if (sorted_ && Find(s, index)) {
        if (duplicates_ == dupIgnore)
            return -1;
        if (duplicates_ == dupError)
            throw EListError(msg::SDuplicateString);
    }
    insertItem(index, s, object);
    return index;
}

void TStringList::AddStrings(const TStringList &source) {
    BeginUpdate();
    // Adds the same object pointers as source, not copies; in a sorted target each entry finds its
    // own place under this list's duplicate rule.
    for (const Item &item : source.items_)
        AddObject(item.text, item.object);
    EndUpdate();
}

void TStringList::Insert(int index, const std::string &s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string &s, TObject *object) {
    if (sorted_)
        throw EListError(msg::SSortedListError);
    if (index < 0 || index > Count())
        throw EListError(FormatMessage(msg::SListIndexError, std::to_string(index)));
    insertItem(index, s, object);
}

void TStringList::insertItem(int index, const std::string &s, TObject *object) {
    Changing();
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Delete(int index) {
    checkIndex(index);
    Changing();
    TObject *object = items_[static_cast<std::size_t>(index)].object;
    items_.erase(items_.begin() + index);
    if (ownsObjects_)
        freeObject(object);
    Changed();
}

void TStringList::Clear() {
    if (items_.empty())
        return;
    Changing();
    // Swapping the entries out first leaves the list empty while owned objects are freed.
    std::vector<Item> old;
    old.swap(items_);
    if (ownsObjects_)
        for (Item &item : old)
            freeObject(item.object);
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    checkIndex(index1);
    checkIndex(index2);
    Changing();
    ExchangeItems(index1, index2);
    Changed();
}

void TStringList::ExchangeItems(int index1, int index2) {
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    checkIndex(curIndex);
    checkIndex(newIndex);
    Changing();
    // Example: moving index 0 to 2 in [a, b, c] erases a to give [b, c], then inserts at 2 for [b,
    // c, a]. Both indexes must already be valid.
    Item item = std::move(items_[static_cast<std::size_t>(curIndex)]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
    Changed();
}

void TStringList::Assign(const TStringList &source) {
    // Assigning a list to itself returns early, since Clear would otherwise empty the source
    // before AddStrings reads it.
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    AddStrings(source);
    EndUpdate();
}

int TStringList::IndexOf(const std::string &s) const {
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[static_cast<std::size_t>(i)].text, s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const TObject *object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].object == object)
            return i;
    return -1;
}

bool TStringList::Find(const std::string &s, int &index) const {
    // Example with [a, c, e]: searching d moves low to 2 at mid 1, then high to 1 at mid 2, giving
    // index 2 and false. On a match with dupAccept the search keeps narrowing left to the first
    // equal entry; otherwise low becomes mid and the loop ends there.
    bool found = false;
    int low = 0, high = Count() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareStrings(items_[static_cast<std::size_t>(mid)].text, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != dupAccept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::SetSorted(bool sorted) {
    if (sorted_ == sorted)
        return;
    // Sorts before setting the flag, because CustomSort does nothing once sorted_ is true; turning
    // sorting off leaves the order as it is.
    if (sorted)
        Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool value) {
    if (caseSensitive_ == value)
        return;
    caseSensitive_ = value;
    if (sorted_)
        Sort();
}

void TStringList::Sort() {
    CustomSort([](TStringList &list, int a, int b) {
        return list.CompareStrings(list.items_[static_cast<std::size_t>(a)].text,
                                   list.items_[static_cast<std::size_t>(b)].text);
    });
}

void TStringList::CustomSort(const TStringListSortCompare &compare) {
    // A list already in sorted mode is left alone, and fewer than two entries need no sort.
    if (sorted_ || Count() < 2)
        return;
    Changing();
    QuickSort(0, Count() - 1, compare);
    Changed();
}

void TStringList::QuickSort(int left, int right, const TStringListSortCompare &compare) {
    // Hands IndexQuickSort a comparer bound to this list and a swap that moves whole entries,
    // objects included.
    IndexQuickSort(
        left, right, [&](int i, int j) { return compare(*this, i, j); }, [&](int i, int j) { ExchangeItems(i, j); });
}

int TStringList::CompareStrings(const std::string &a, const std::string &b) const {
    return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

std::string TStringList::Names(int index) const {
    const std::string &s = Strings(index);
    const std::size_t p = s.find(NameValueSeparator());
    // An entry without the separator has an empty name; only the first separator splits, so
    // "a=b=c" has name a.
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

int TStringList::IndexOfName(const std::string &name) const {
    const char sep = NameValueSeparator();
    for (int i = 0; i < Count(); ++i) {
        const std::string &s = items_[static_cast<std::size_t>(i)].text;
        const std::size_t p = s.find(sep);
        if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0)
            return i;
    }
    return -1;
}

std::string TStringList::Values(const std::string &name) const {
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const std::string &s = Strings(i);
    // Everything after the first separator, so "a=b=c" gives b=c.
    return s.substr(s.find(NameValueSeparator()) + 1);
}

void TStringList::SetValues(const std::string &name, const std::string &value) {
    int i = IndexOfName(name);
    // An empty value deletes the named entry, or does nothing when there is none. A new name goes
    // through Add, so a sorted list puts it in place, but replacing one in a sorted list raises.
    if (!value.empty()) {
        const std::string line = name + NameValueSeparator() + value;
        if (i < 0)
            Add(line);
        else if (sorted_)
            throw EListError(msg::SSortedListError);
        else
            SetString(i, line);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStringList::ValueFromIndex(int index) const {
    // A negative index, such as a missed IndexOfName, gives an empty value; one past the end still
    // raises through Strings. Example: "a=" has name length 1, and 1 + 1 >= 2 gives an empty
    // value.
    if (index < 0)
        return {};
    const std::string &s = Strings(index);
    const std::size_t nameLength = Names(index).size();
    return nameLength + 1 >= s.size() ? std::string() : s.substr(nameLength + 1);
}

std::string TStringList::Text() const {
    std::string out;
    for (const Item &item : items_) {
        out += item.text;
        // The last entry gets its CR LF too, and an empty list gives an empty string.
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(const std::string &text) {
    BeginUpdate();
    Clear();
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t pos = 0;
    while (pos < end) {
        std::size_t stop = pos;
        while (stop < end && text[stop] != '\r' && text[stop] != '\n')
            ++stop;
        Add(text.substr(pos, stop - pos));
        pos = stop;
        // CR LF counts as one break, but LF CR as two: "a\n\rb" gives a, an empty entry and b. A
        // break at the very end adds no empty entry, so "a\r\n" gives only a.
        if (pos < end && text[pos] == '\r')
            ++pos;
        if (pos < end && text[pos] == '\n')
            ++pos;
    }
    EndUpdate();
}

namespace {
// Bytes 1 to 32 are blanks; byte 0 never reaches here because parsing stops before it.
bool isBlank(char c) { return c >= 1 && c <= ' '; }
}  // namespace

std::string TStringList::CommaText() const {
    // A lone empty entry is written as "" so it reads back as one entry; an empty string would
    // read back as none.
    if (Count() == 1 && items_[0].text.empty())
        return "\"\"";
    std::string out;
    bool first = true;
    for (const Item &item : items_) {
        const std::string &s = item.text;
        // The byte is taken unsigned, so UTF-8 bytes above 127 need no quotes.
        const bool quote = std::any_of(s.begin(), s.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',';
        });
        if (!first)
            out += ',';
        first = false;
        if (!quote) {
            out += s;
            continue;
        }
        out += '"';
        for (const char c : s) {
            out += c;
            if (c == '"')
                out += '"';
        }
        out += '"';
    }
    return out;
}

void TStringList::SetCommaText(const std::string &text) {
    BeginUpdate();
    Clear();
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t p = 0;
    while (p < end && isBlank(text[p]))
        ++p;
    while (p < end) {
        std::string s;
        // A quoted entry turns doubled quotes into one and runs to the closing quote, or to the
        // end of the text when none comes.
        if (text[p] == '"') {
            ++p;
            while (p < end) {
                if (text[p] == '"') {
                    if (p + 1 < end && text[p + 1] == '"') {
                        s += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            const std::size_t start = p;
            // An unquoted entry stops at a blank or comma, so a b reads as two entries.
            while (p < end && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',')
                ++p;
            s = text.substr(start, p - start);
        }
        Add(s);
        while (p < end && isBlank(text[p]))
            ++p;
        if (p < end && text[p] == ',') {
            // A comma at the very end adds an empty entry, so [a, ""], written as a, reads back
            // with both entries.
            if (p + 1 == end)
                Add("");
            do
                ++p;
            while (p < end && isBlank(text[p]));
        }
    }
    EndUpdate();
}

void TStringList::LoadFromStream(TStream &stream) {
    // Reads from the stream's current position to its end, not from its start.
    SetText(cp1252::decodeText(stream.ReadRest()));
}

void TStringList::SaveToStream(TStream &stream) const { stream.WriteString(Text()); }

void TStringList::LoadFromFile(const std::filesystem::path &fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TStringList::SaveToFile(const std::filesystem::path &fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

void TStringList::BeginUpdate() {
    // Only the outermost BeginUpdate fires OnChanging, and EndUpdate fires OnChange only when the
    // count drops back to 0; an EndUpdate without a BeginUpdate does nothing.
    if (updateCount_ == 0)
        Changing();
    ++updateCount_;
}

void TStringList::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}

void TStringList::Changing() {
    if (updateCount_ == 0 && OnChanging)
        OnChanging(*this);
}

void TStringList::Changed() {
    if (updateCount_ == 0 && OnChange)
        OnChange(*this);
}

std::vector<std::string> TStringList::ToVector() const {
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const Item &item : items_)
        out.push_back(item.text);
    return out;
}

}  // namespace platform
