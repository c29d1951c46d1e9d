#pragma once

#include "pdf/objects/structure.h"

#include <cstdint>

namespace pdf {

class TSmartPDFReader;
class TSmartPDFInfo;

// An open PDF file on the direct-access road: the catalog, the page-tree root and the page count.
class TSmartPDFDocument {
public:
    explicit TSmartPDFDocument(TSmartPDFReader &reader);
    TSmartPDFDocument(const TSmartPDFDocument &) = delete;
    TSmartPDFDocument &operator=(const TSmartPDFDocument &) = delete;

    // Set by the link once the file is accepted; nullptr for a file without encryption.
    void SetInfo(TSmartPDFInfo *info) { info_ = info; }

    // The object parsed afresh into structure (the local structure when nullptr). For an encrypted
    // file it comes back decrypted: a private copy, so the reader's cached objects stay as stored.
    TPDFObject *GetObject(std::int32_t objNum, TPDFStructure *structure = nullptr);
    // Count of the page-tree root: 1 without a root or without a numeric Count, never negative.
    int GetPageCount();

    TPDFDictionary *Catalog() const { return catalog_; }
    TPDFDictionary *PagesRoot() const { return pagesRoot_; }
    TPDFStructure &LocalStructure() { return local_; }

private:
    TSmartPDFReader &reader_;
    TSmartPDFInfo *info_ = nullptr;
    TPDFStructure local_;
    TPDFDictionary *catalog_ = nullptr;
    TPDFIndRef *catalogRef_ = nullptr;
    TPDFDictionary *infoDict_ = nullptr;
    TPDFIndRef *pagesRef_ = nullptr;
    TPDFDictionary *pagesRoot_ = nullptr;
};

}  // namespace pdf
