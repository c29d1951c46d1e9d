#include "pdf/document/smart_pdf_document.h"

#include "pdf/crypt/smart_pdf_info.h"
#include "pdf/reader/smart_pdf_reader.h"

#include <algorithm>
#include <climits>

namespace pdf {

TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader &reader, TSmartPDFInfo *info)
    : reader_(reader), info_(info && info->GetState() == esEncrypted ? info : nullptr),
      cache_(TSmartPDFReader::kCacheCapacity) {
    local_.OnResolve = ResolveEvent();
    if (!reader_.GetNewestTrailer())
        return;
    if (auto *encrypt = pdf_cast<TPDFIndRef>(reader_.GetTrailerValue("Encrypt")))
        encryptObjNum_ = encrypt->ObjNum();
    if (TPDFIndRef *ref = reader_.GetTrailerRef("Root"))
        catalogRef_ = local_.NewIndRef(ref->ObjNum(), ref->Generation());
    catalog_ = TrailerDict("Root");
    infoDict_ = TrailerDict("Info");
    if (!catalog_)
        return;
    // Pages must be a reference; a direct dictionary leaves the document without a page tree.
    if (auto *ref = pdf_cast<TPDFIndRef>(catalog_->GetValue("Pages"))) {
        pagesRef_ = local_.NewIndRef(ref->ObjNum(), ref->Generation());
        pagesRoot_ = pdf_cast<TPDFDictionary>(GetObject(ref->ObjNum()));
    }
}

TPDFDictionary *TSmartPDFDocument::TrailerDict(std::string_view key) {
    for (TPDFDictionary *trailer : reader_.Trailers()) {
        TPDFObject *value = trailer ? trailer->GetValue(key) : nullptr;
        if (auto *ref = pdf_cast<TPDFIndRef>(value))
            value = GetObject(ref->ObjNum());
        if (auto *dict = pdf_cast<TPDFDictionary>(value))
            return dict;
    }
    return nullptr;
}

void TSmartPDFDocument::Decrypt(std::int32_t objNum, TPDFObject *obj) {
    // Objects inside an object stream came decrypted with their stream.
    if (!obj || !info_ || objNum == encryptObjNum_ || reader_.IsCompressedObject(objNum))
        return;
    const std::int32_t generation = reader_.XrefTable()[static_cast<std::size_t>(objNum)].generation;
    info_->Crypt().DecryptObject(info_->Crypt().ObjectKey(objNum, generation), obj);
}

TPDFObject *TSmartPDFDocument::GetObject(std::int32_t objNum, TPDFStructure *structure) {
    TPDFObject *obj = reader_.LoadObject(objNum, structure ? structure : &local_);
    Decrypt(objNum, obj);
    return obj;
}

TPDFObject *TSmartPDFDocument::Resolve(std::int32_t objNum, std::int32_t generation) {
    TPDFObject *obj = nullptr;
    if (cache_.Find(objNum, generation, obj))
        return obj;
    auto arena = std::make_unique<TPDFStructure>();
    arena->OnResolve = ResolveEvent();
    obj = GetObject(objNum, arena.get());
    return cache_.Insert(objNum, generation, std::move(arena), obj);
}

TPDFStructure::ResolveEvent TSmartPDFDocument::ResolveEvent() {
    return [this](const TPDFIndRef &, std::int32_t objNum, std::int32_t generation, TPDFObject *&result) {
        result = Resolve(objNum, generation);
    };
}

int TSmartPDFDocument::GetPageCount() {
    if (!pagesRoot_)
        return 1;
    TPDFObject *count = pagesRoot_->GetValue("Count");
    if (auto *ref = pdf_cast<TPDFIndRef>(count))
        count = Resolve(ref->ObjNum(), ref->Generation());
    const auto *n = pdf_cast<TPDFNumeric>(count);
    if (!n)
        return 1;
    // A damaged Count can be negative or huge; the count of pages is neither.
    return static_cast<int>(std::clamp<std::int64_t>(n->AsInteger(), 0, INT_MAX));
}

}  // namespace pdf
