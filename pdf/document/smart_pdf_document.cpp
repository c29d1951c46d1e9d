#include "pdf/document/smart_pdf_document.h"

#include "pdf/crypt/smart_pdf_info.h"
#include "pdf/reader/smart_pdf_reader.h"

#include <algorithm>
#include <climits>

namespace pdf {

TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader &reader) : reader_(reader) {
    if (!reader_.GetNewestTrailer())
        return;
    catalogRef_ = reader_.GetTrailerRef("Root");
    catalog_ = reader_.GetTrailerDict("Root");
    infoDict_ = reader_.GetTrailerDict("Info");
    if (!catalog_)
        return;
    // Pages must be a reference; a direct dictionary leaves the document without a page tree.
    if (auto *ref = pdf_cast<TPDFIndRef>(catalog_->GetValue("Pages"))) {
        pagesRef_ = local_.NewIndRef(ref->ObjNum(), ref->Generation());
        pagesRoot_ = pdf_cast<TPDFDictionary>(GetObject(ref->ObjNum()));
    }
}

TPDFObject *TSmartPDFDocument::GetObject(std::int32_t objNum, TPDFStructure *structure) {
    TPDFObject *obj = reader_.LoadObject(objNum, structure ? structure : &local_);
    if (obj && info_ && info_->GetState() == esEncrypted && !reader_.IsCompressedObject(objNum)) {
        const auto &table = reader_.XrefTable();
        const std::int32_t generation = table[static_cast<std::size_t>(objNum)].generation;
        info_->Crypt().DecryptObject(info_->Crypt().ObjectKey(objNum, generation), obj);
    }
    return obj;
}

int TSmartPDFDocument::GetPageCount() {
    if (!pagesRoot_)
        return 1;
    TPDFObject *count = pagesRoot_->GetValue("Count");
    if (auto *ref = pdf_cast<TPDFIndRef>(count))
        count = GetObject(ref->ObjNum());
    const auto *n = pdf_cast<TPDFNumeric>(count);
    if (!n)
        return 1;
    // A damaged Count can be negative or huge; the count of pages is neither.
    return static_cast<int>(std::clamp<std::int64_t>(n->AsInteger(), 0, INT_MAX));
}

}  // namespace pdf
