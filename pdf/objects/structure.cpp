#include "pdf/objects/structure.h"

#include <algorithm>

namespace pdf {

namespace {

// The key names every structure shares one object of.
constexpr std::array<std::string_view, 31> kCommonNames = {
    "MediaBox", "Length",   "CropBox", "Type",   "Subtype",  "Name",      "Pages",   "Page",
    "Parent",   "Font",     "Contents", "BaseFont", "PDF",   "Text",      "ImageB",  "ImageC",
    "ImageI",   "Resources", "ProcSet", "ExtGState", "Type1", "TrueType", "WinAnsiEncoding", "Filter",
    "FlateDecode", "Annot", "URI",     "Goto",   "XYZ",      "zTRW",      "Tarnwell"};

// Freed slots are closed up once the pool is this large and less than half of it lives.
constexpr std::size_t kCompactAbove = 4000;

}  // namespace

int CommonNameIndex(std::string_view value) {
    const auto it = std::find(kCommonNames.begin(), kCommonNames.end(), value);
    return it == kCommonNames.end() ? -1 : static_cast<int>(it - kCommonNames.begin());
}

TPDFStructure::TPDFStructure() { Clear(); }

TPDFStructure::~TPDFStructure() = default;

void TPDFStructure::Clear() {
    decimals_ = 4;
    pool_.clear();
    pool_.shrink_to_fit();
    live_ = 0;
    common_.fill(nullptr);
}

template <typename T, typename... Args>
T *TPDFStructure::Make(Args &&...args) {
    auto obj = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T *raw = obj.get();
    AddObject(std::move(obj));
    return raw;
}

void TPDFStructure::AddObject(std::unique_ptr<TPDFObject> obj) {
    // The pool grows geometrically from small: a structure per cached object holds only a few.
    obj->poolIndex_ = pool_.size();
    pool_.push_back(std::move(obj));
    ++live_;
}

// Grows by at least half the pool each time: topping up by a fixed 1000 places would copy the
// whole pool every thousand objects, quadratic in a large document.
void TPDFStructure::Reserve(std::size_t n) {
    if (pool_.capacity() - pool_.size() < n)
        pool_.reserve(std::max(pool_.size() + n, pool_.capacity() + pool_.capacity() / 2));
}

TPDFName *TPDFStructure::NewName(std::string_view value) { return Make<TPDFName>(std::string(value)); }
TPDFBoolean *TPDFStructure::NewBoolean(bool value) { return Make<TPDFBoolean>(value); }
TPDFNumeric *TPDFStructure::NewNumeric(double value) { return Make<TPDFNumeric>(value); }
TPDFString *TPDFStructure::NewString(std::string_view value, std::uint8_t mode) {
    return Make<TPDFString>(std::string(value), mode);
}
TPDFNull *TPDFStructure::NewNull() { return Make<TPDFNull>(); }
TPDFDictionary *TPDFStructure::NewDictionary() { return Make<TPDFDictionary>(); }
TPDFArray *TPDFStructure::NewArray() { return Make<TPDFArray>(); }

TPDFArray *TPDFStructure::NewArrayOf(const std::vector<TPDFObject *> &objects) {
    TPDFArray *a = NewArray();
    for (TPDFObject *o : objects)
        a->Add(o);
    return a;
}

TPDFArray *TPDFStructure::NewNumberArray(const std::vector<std::int32_t> &numbers) {
    TPDFArray *a = NewArray();
    for (std::int32_t n : numbers)
        a->Add(NewNumeric(n));
    return a;
}

TPDFIndRef *TPDFStructure::NewIndRef(std::int32_t objNum, std::int32_t generation) {
    return Make<TPDFIndRef>(objNum, generation);
}

TPDFStream *TPDFStructure::NewStream(std::string data) {
    TPDFStream *s = Make<TPDFStream>(*NewDictionary());
    s->SetRawData(std::move(data));
    return s;
}

TPDFName *TPDFStructure::FindName(std::string_view value) const {
    for (const auto &obj : pool_)
        if (const auto *name = pdf_cast<TPDFName>(obj.get()); name && name->GetValue() == value)
            return const_cast<TPDFName *>(name);
    return nullptr;
}

TPDFName *TPDFStructure::CommonName(std::string_view value) {
    TPDFName *name = nullptr;
    const int index = CommonNameIndex(value);
    if (index >= 0) {
        // The cached object is flagged, so it is never freed; a changed value sends us looking again.
        TPDFName *&cached = common_[static_cast<std::size_t>(index)];
        if (!cached || cached->GetValue() != value)
            cached = FindName(value);
        name = cached;
    }
    if (!name)
        name = NewName(value);
    name->common_ = true;
    return name;
}

bool TPDFStructure::Owns(const TPDFObject *obj) const {
    return obj && std::any_of(pool_.begin(), pool_.end(), [obj](const auto &slot) { return slot.get() == obj; });
}

bool TPDFStructure::IsLive(const TPDFObject *obj) const {
    return obj && &obj->Owner() == this && obj->poolIndex_ < pool_.size() && pool_[obj->poolIndex_].get() == obj;
}

bool TPDFStructure::CanRelease(const TPDFObject *obj) const {
    if (!IsLive(obj))
        return false;
    if (const auto *name = pdf_cast<TPDFName>(obj); name && name->IsCommon())
        return false;
    // A container of the pool still holding it keeps it alive.
    return obj->holders_ == 0;
}

void TPDFStructure::ReleaseObject(TPDFObject *obj) {
    if (!CanRelease(obj))
        return;
    obj->DropHolds();
    pool_[obj->poolIndex_].reset();
    --live_;
    if (pool_.size() > kCompactAbove && live_ < pool_.size() / 2)
        Compact();
}

void TPDFStructure::Compact() {
    std::size_t to = 0;
    for (auto &slot : pool_) {
        if (!slot)
            continue;
        slot->poolIndex_ = to;
        pool_[to++] = std::move(slot);
    }
    pool_.resize(to);
}

void TPDFName::SetValue(std::string value) { value_ = std::move(value); }

}  // namespace pdf
