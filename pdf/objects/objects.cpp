/*
 * Writes PDF objects as PDF syntax and keeps containers' membership consistent as entries change.
 * WriteText recurses through WriteChild, which counts depth and throws past kMaxTextDepth;
 * GetAsText catches that and returns the text made so far. Dictionaries, arrays and streams Hold
 * each object they take in and Unhold each they drop, and releases go through the owning
 * structure's ReleaseObject. A stream can leave its data in a source, read once on first demand.
 */
#include "pdf/objects/objects.h"

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/objects/structure.h"
#include "platform/exceptions.h"
#include "platform/numeric.h"

#include <algorithm>
#include <mutex>


namespace pdf {

namespace {

// Deeper nesting only comes from containers made to hold themselves; their text stops there.
constexpr int kMaxTextDepth = 256;

struct TextTooDeep : platform::Exception {
    TextTooDeep() : platform::Exception("object nesting too deep") {}
};

constexpr char kHex[] = "0123456789ABCDEF";

// Two uppercase hex digits, high half first: byte 0x2F gives "2F".
void AppendHexByte(std::string &out, unsigned char b) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// Name bytes written as #XX: controls, blank, 127..255 and the delimiters.
bool NameNeedsEscape(unsigned char b) {
    // A name "A B" is written /A#20B, and "x/y" is written /x#2Fy.
    if (b <= 32 || b >= 127)
        return true;
    constexpr std::string_view special = "#%()/<>[]{}";
    return special.find(static_cast<char>(b)) != std::string_view::npos;
}

// Escapes of a literal string: the byte and the letter after the backslash.
constexpr std::pair<char, char> kLiteralEscapes[] = {
    {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'}, {'\r', 'r'}, {'(', '('}, {')', ')'}, {'\\', '\\'}};

// A null child writes nothing; otherwise the child is written one level deeper, and a container
// already at depth 256 throws instead of writing it.
void WriteChild(const TPDFObject *obj, std::string &out, int depth) {
    if (!obj)
        return;
    if (depth >= kMaxTextDepth)
        throw TextTooDeep();
    obj->WriteText(out, depth + 1);
}

}  // namespace

// Only names, dictionaries, arrays, streams and references get a letter; every other class gives
// 0.
char TPDFObject::Kind() const {
    switch (class_) {
    case PDFClass::Name: return 'N';
    case PDFClass::Dictionary: return 'D';
    case PDFClass::Array: return 'A';
    case PDFClass::Stream: return 'S';
    case PDFClass::IndRef: return 'I';
    default: return 0;
    }
}

// Text appended before a too-deep throw stays in out and is returned.
std::string TPDFObject::GetAsText() const {
    std::string out;
    try {
        WriteText(out, 0);
    } catch (const TextTooDeep &) {
    }
    return out;
}

void TPDFObject::Release() { owner_->ReleaseObject(this); }
// Leaf objects carry no numbers or members, so these base versions do nothing and report no
// containment.
void TPDFObject::OffsetObjectNumbers(std::int32_t) {}
bool TPDFObject::Contains(const TPDFObject *) const { return false; }

void TPDFObject::SetIndirect(std::int32_t objNum, std::int32_t generation) {
    indirect_ = true;
    objNum_ = objNum;
    generation_ = generation;
}

void TPDFName::WriteText(std::string &out, int) const {
    out += '/';
    for (const char c : value_) {
        const auto b = static_cast<unsigned char>(c);
        if (NameNeedsEscape(b)) {
            out += '#';
            AppendHexByte(out, b);
        } else {
            out += c;
        }
    }
}

void TPDFNull::WriteText(std::string &out, int) const { out += "null"; }

void TPDFBoolean::WriteText(std::string &out, int) const { out += value_ ? "true" : "false"; }

std::int64_t TPDFNumeric::AsInteger() const { return platform::RoundToInt<std::int64_t>(value_); }

void TPDFNumeric::WriteText(std::string &out, int) const {
    // Only decimals are trimmed (with 0 places, 600 stays 600); a small negative value cut to
    // nothing is written as 0, not -0.
    out += TrimNumberText(FormatPDFNumber(0, Owner().DecimalPlaces(), value_));
}

void TPDFString::WriteText(std::string &out, int) const {
    // Literal mode escapes only the bytes in kLiteralEscapes, so a(b becomes (a\(b), while NUL and
    // bytes above 127 go out as they are; a mode that is neither Literal nor Hexadecimal writes
    // nothing.
    if (mode_ == Literal) {
        out += '(';
        for (const char c : value_) {
            const auto esc = std::find_if(std::begin(kLiteralEscapes), std::end(kLiteralEscapes),
                                          [c](const auto &e) { return e.first == c; });
            if (esc != std::end(kLiteralEscapes)) {
                out += '\\';
                out += esc->second;
            } else {
                out += c;
            }
        }
        out += ')';
    } else if (mode_ == Hexadecimal) {
        out += '<';
        for (const char c : value_)
            AppendHexByte(out, static_cast<unsigned char>(c));
        out += '>';
    }
}

TPDFObject *TPDFIndRef::Resolve() const {
    // The result is null unless OnResolve is set and fills it in.
    TPDFObject *result = nullptr;
    if (Owner().OnResolve)
        Owner().OnResolve(*this, objNum_, generation_, result);
    return result;
}

void TPDFIndRef::OffsetObjectNumbers(std::int32_t delta) {
    // The sum is taken on unsigned values, so going past the int32 range wraps instead of being
    // undefined.
    objNum_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(objNum_) + static_cast<std::uint32_t>(delta));
}

void TPDFIndRef::WriteText(std::string &out, int) const {
    out.append(IntToText(objNum_)).append(" ").append(IntToText(generation_)).append(" R");
}

// Dictionary

int TPDFDictionary::IndexOfKey(std::string_view name) const {
    // A linear scan returning the first match, so with duplicate keys the earliest wins; entries
    // with a null key never match.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key && entries_[i].key->GetValue() == name)
            return static_cast<int>(i);
    return -1;
}

TPDFObject *TPDFDictionary::GetValue(std::string_view name, bool resolve) const {
    const int i = IndexOfKey(name);
    if (i < 0)
        return nullptr;
    TPDFObject *value = entries_[static_cast<std::size_t>(i)].value;
    // Only a direct reference is resolved, and only when asked; the resolved object can be null.
    if (const auto *ref = pdf_cast<TPDFIndRef>(value); ref && resolve)
        return ref->Resolve();
    return value;
}

std::int64_t TPDFDictionary::GetInteger(std::string_view name, std::int64_t def) const {
    // A reference is resolved whatever the flag, then the number is rounded; a missing key, a
    // failed resolve or a non-number gives def.
    const TPDFObject *value = GetValue(name, false);
    if (const auto *ref = pdf_cast<TPDFIndRef>(value))
        value = ref->Resolve();
    const auto *number = pdf_cast<TPDFNumeric>(value);
    return number ? number->AsInteger() : def;
}

std::string TPDFDictionary::GetTypeName() const {
    const auto *name = pdf_cast<TPDFName>(GetValue("Type", false));
    return name ? name->GetValue() : std::string();
}

void TPDFDictionary::SetEntry(TPDFName *key, TPDFObject *value) {
    // A null key never matches and is appended; an existing key keeps its position and takes the
    // new pair.
    const int i = key ? IndexOfKey(key->GetValue()) : -1;
    if (i >= 0)
        ReplaceEntry(static_cast<std::size_t>(i), key, value);
    else
        AppendEntry(key, value);
}

void TPDFDictionary::ReplaceEntry(std::size_t index, TPDFName *key, TPDFObject *value) {
    // The new pair is held before the old one is let go, so an object present in both stays held
    // throughout.
    Hold(key);
    Hold(value);
    Entry &e = entries_[index];
    Unhold(e.key);
    Unhold(e.value);
    e = Entry{key, value};
}

void TPDFDictionary::AppendEntry(TPDFName *key, TPDFObject *value) {
    Hold(key);
    Hold(value);
    entries_.push_back(Entry{key, value});
}

void TPDFDictionary::SetValue(std::string_view name, TPDFObject *value) {
    // A dictionary is never made its own value; the key is the owner's CommonName object for the
    // text.
    if (value == this)
        return;
    SetEntry(Owner().CommonName(name), value);
}

void TPDFDictionary::DeleteKey(std::string_view name) {
    const int i = IndexOfKey(name);
    if (i < 0)
        return;
    // The entry is copied because erase invalidates the slot; unlike RemoveKey, DeleteKey also
    // releases what it unlinks.
    const Entry e = entries_[static_cast<std::size_t>(i)];
    // Asked while the entry still holds them, as always: the pool refuses held members.
    if (e.value && (e.value->Class() == PDFClass::Dictionary || e.value->Class() == PDFClass::Array))
        e.value->Release();
    // A key whose text has a CommonNameIndex is left to the owner; only other keys are released.
    if (CommonNameIndex(name) < 0)
        Owner().ReleaseObject(e.key);
    entries_.erase(entries_.begin() + i);
    Unhold(e.key);
    Unhold(e.value);
}

void TPDFDictionary::RemoveKey(std::string_view name) {
    const int i = IndexOfKey(name);
    if (i < 0)
        return;
    const Entry e = entries_[static_cast<std::size_t>(i)];
    entries_.erase(entries_.begin() + i);
    Unhold(e.key);
    Unhold(e.value);
}

TPDFDictionary::Entry TPDFDictionary::GetEntry(int index) const {
    // An index out of range gives an Entry with no key and no value.
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)] : Entry{};
}

void TPDFDictionary::Assign(const TPDFDictionary &other) {
    if (&other == this)
        return;
    // With the same owner, the objects themselves are shared and each is held once more by this
    // dictionary; otherwise the other dictionary is written as text, parsed by this owner and
    // assigned recursively, and nothing changes if parsing yields no dictionary.
    if (&other.Owner() == &Owner()) {
        DropHolds();
        entries_ = other.entries_;
        for (const Entry &e : entries_) {
            Hold(e.key);
            Hold(e.value);
        }
        return;
    }
    if (const auto *copy = pdf_cast<TPDFDictionary>(Owner().ParseObject(other.GetAsText())))
        Assign(*copy);
}

void TPDFDictionary::DropHolds() {
    for (const Entry &e : entries_) {
        Unhold(e.key);
        Unhold(e.value);
    }
    entries_.clear();
}

void TPDFDictionary::Release() {
    // The loop runs over a copy, so it is not disturbed if releasing a member changes entries_.
    for (const Entry e : std::vector<Entry>(entries_)) {
        if (e.key)
            e.key->Release();
        if (e.value)
            e.value->Release();
    }
    TPDFObject::Release();
}

void TPDFDictionary::OffsetObjectNumbers(std::int32_t delta) {
    // Keys are names and carry no numbers, so only values are offset.
    for (const Entry &e : entries_)
        if (e.value)
            e.value->OffsetObjectNumbers(delta);
}

bool TPDFDictionary::Contains(const TPDFObject *obj) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [obj](const Entry &e) { return e.key == obj || e.value == obj; });
}

void TPDFDictionary::WriteText(std::string &out, int depth) const {
    out += "<<\n";
    for (const Entry &e : entries_) {
        // An entry that throws is cut back to mark and replaced by a "% bug" line, so the rest of
        // the dictionary is still written.
        const std::size_t mark = out.size();
        try {
            WriteChild(e.key, out, depth);
            out += ' ';
            WriteChild(e.value, out, depth);
        } catch (const std::exception &) {
            out.resize(mark);
            out += "% bug \n";
        }
        // Values already ending in a newline, such as nested dictionaries, get no second one;
        // /Type /Page becomes one line.
        if (out.back() != '\n')
            out += '\n';
    }
    out += ">>\n";
}

// Array

void TPDFArray::Add(TPDFObject *obj) {
    items_.push_back(obj);
    Hold(obj);
    if (reserved_ > 0)
        --reserved_;
}

TPDFObject *TPDFArray::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

void TPDFArray::SetItem(int index, TPDFObject *obj) {
    if (index < 0 || index >= GetCount())
        return;
    TPDFObject *&slot = items_[static_cast<std::size_t>(index)];
    // The old item is offered to the owner while this slot still holds it, then let go, matching
    // DeleteKey; an index out of range changes nothing.
    Owner().ReleaseObject(slot);
    Unhold(slot);
    slot = obj;
    Hold(obj);
}

void TPDFArray::Delete(int index) {
    if (index < 0 || index >= GetCount())
        return;
    TPDFObject *item = items_[static_cast<std::size_t>(index)];
    Owner().ReleaseObject(item);
    items_.erase(items_.begin() + index);
    Unhold(item);
}

void TPDFArray::Reserve(int n) {
    // Reserve only grows the count; Reserve(1000000) records 1000000 but adds room for 65536
    // items, and each Add uses up one.
    if (reserved_ >= n)
        return;
    reserved_ = n;
    // The count comes from outside text: room is made for a bounded part, the rest grows as usual.
    constexpr int kMaxPrealloc = 1 << 16;
    items_.reserve(items_.size() + static_cast<std::size_t>(std::min(n, kMaxPrealloc)));
}

int TPDFArray::IndexOfText(const TPDFObject *obj) const {
    // Items match by written text, so a different object with equal text counts as found; each
    // call writes every item.
    if (!obj)
        return -1;
    const std::string text = obj->GetAsText();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] && items_[i]->GetAsText() == text)
            return static_cast<int>(i);
    return -1;
}

void TPDFArray::DropHolds() {
    for (TPDFObject *item : items_)
        Unhold(item);
    items_.clear();
}

void TPDFArray::Release() {
    for (TPDFObject *item : std::vector<TPDFObject *>(items_))
        if (item)
            item->Release();
    TPDFObject::Release();
}

void TPDFArray::OffsetObjectNumbers(std::int32_t delta) {
    for (TPDFObject *item : items_)
        if (item)
            item->OffsetObjectNumbers(delta);
}

bool TPDFArray::Contains(const TPDFObject *obj) const {
    return std::find(items_.begin(), items_.end(), obj) != items_.end();
}

void TPDFArray::WriteText(std::string &out, int depth) const {
    out += "[ ";
    // lineStart points at the '[' so the opening counts toward the first line; once a line passes
    // 80 characters a newline starts the next, and items are separated by single spaces, as in [ 1
    // 2 ].
    std::size_t lineStart = out.size() - 2;
    for (const TPDFObject *item : items_) {
        WriteChild(item, out, depth);
        if (out.back() != '\n')
            out += ' ';
        if (out.size() - lineStart > 80) {
            out += '\n';
            lineStart = out.size();
        }
    }
    out += ']';
}

// Stream

// The stream holds its dictionary like a container slot, so nobody frees it from under the stream.
TPDFStream::TPDFStream(TPDFStructure &owner, TPDFDictionary &dictionary)
    : TPDFObject(owner, kClass), dictionary_(&dictionary) {
    Hold(dictionary_);
}

// Records where unread stream data lies; the mutex lets concurrent readers of a const stream
// trigger only one read.
struct TPDFStream::TLeftData {
    std::mutex lock;
    std::shared_ptr<TPDFDataSource> source;
    std::int64_t offset = 0;
    std::size_t length = 0;
};

TPDFStream::~TPDFStream() = default;

const std::string &TPDFStream::GetRawData() const {
    if (left_) {
        const std::lock_guard hold(left_->lock);
        // The source is dropped after one read, so later calls return raw_ as it stands.
        if (left_->source) {
            raw_ = left_->source->ReadData(left_->offset, left_->length);
            left_->source.reset();
        }
    }
    return raw_;
}

void TPDFStream::LeaveDataIn(std::shared_ptr<TPDFDataSource> source, std::int64_t offset, std::size_t length) {
    // Any earlier raw data or left source is replaced; raw_ stays empty until GetRawData reads.
    left_ = std::make_unique<TLeftData>();
    left_->source = std::move(source);
    left_->offset = offset;
    left_->length = length;
    raw_.clear();
}

void TPDFStream::SetRawData(std::string data) {
    left_.reset();
    raw_ = std::move(data);
    const double length = static_cast<double>(raw_.size());
    // Length follows the new size: a numeric found under Length is updated in place, and anything
    // else is replaced by a new numeric.
    if (auto *number = pdf_cast<TPDFNumeric>(dictionary_->GetValue("Length")))
        number->SetValue(length);
    else
        dictionary_->SetValue("Length", Owner().NewNumeric(length));
}

void TPDFStream::SetDictionary(TPDFDictionary &dictionary) {
    if (&dictionary == dictionary_)
        return;
    // The new dictionary is held first; the old one is let go and then offered to the owner.
    Hold(&dictionary);
    Unhold(dictionary_);
    Owner().ReleaseObject(dictionary_);
    dictionary_ = &dictionary;
}

void TPDFStream::Release() {
    // The dictionary goes only together with the stream: a stream still held keeps both.
    if (!Owner().CanRelease(this))
        return;
    TPDFDictionary *dictionary = dictionary_;
    TPDFObject::Release();  // this is gone now; freeing it let go of the dictionary
    dictionary->Release();
}

void TPDFStream::DropHolds() { Unhold(dictionary_); }

void TPDFStream::OffsetObjectNumbers(std::int32_t delta) { dictionary_->OffsetObjectNumbers(delta); }

bool TPDFStream::Contains(const TPDFObject *obj) const { return dictionary_->Contains(obj); }

void TPDFStream::WriteText(std::string &out, int depth) const {
    WriteChild(dictionary_, out, depth);
    // Dictionary text ends in a newline, so the stream keyword starts its own line; data still
    // left in its source is read here.
    out.append("stream\n").append(GetRawData()).append("\nendstream");
}

}  // namespace pdf
