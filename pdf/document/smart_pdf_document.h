#pragma once

#include "pdf/canvas/canvas_factory.h"
#include "pdf/objects/structure.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class TStream;
}

namespace pdf {

class TSmartPDFReader;
class TSmartPDFInfo;
class TPDFForm;

// An open PDF file on the direct-access road: the catalog, the page-tree root and the page count.
class TSmartPDFDocument {
public:
    explicit TSmartPDFDocument(TSmartPDFReader &reader);
    ~TSmartPDFDocument();
    TSmartPDFDocument(const TSmartPDFDocument &) = delete;
    TSmartPDFDocument &operator=(const TSmartPDFDocument &) = delete;

    // Set by the link once the file is accepted; nullptr for a file without encryption.
    void SetInfo(TSmartPDFInfo *info) { info_ = info; }

    // The object parsed afresh into structure (the local structure when nullptr). For an encrypted
    // file it comes back decrypted: a private copy, so the reader's cached objects stay as stored.
    TPDFObject *GetObject(std::int32_t objNum, TPDFStructure *structure = nullptr);
    // Count of the page-tree root: 1 without a root or without a numeric Count, never negative.
    int GetPageCount();

    // The page reference (in the local structure) of a 1-based page number, or nullptr. Asking for
    // the page after the last one asked for takes the parent's Kids; otherwise the tree is walked
    // by the nodes' Count.
    TPDFIndRef *GetPageRef(int index);
    // True for a reference of the local structure to a dictionary of Type Page.
    bool IsPageRef(const TPDFIndRef *ref);
    // The dictionary a page reference points to (parsed into structure), or nullptr.
    TPDFDictionary *GetPageDict(const TPDFIndRef &ref, TPDFStructure &structure);
    // Renders the page and writes it to stream in the output option's format (0 BMP, 1 JPEG,
    // 5 PNG, 7 TIFF; the other formats write nothing and say so in errorText). errorText is empty
    // when the page rendered without a problem.
    void RenderPageToStream(const TPDFIndRef &pageRef, int option, double dpi, int quality,
                            const TGDIPlusSettings &settings, platform::TStream &stream, std::string &errorText);
    // The page rendered to a bitmap (empty when it could not be made); errorText as above.
    TPDFBitmap RenderPageBitmap(const TPDFIndRef &pageRef, double dpi, const TGDIPlusSettings &settings,
                                std::string &errorText);

    TPDFDictionary *Catalog() const { return catalog_; }
    TPDFDictionary *PagesRoot() const { return pagesRoot_; }
    TPDFStructure &LocalStructure() { return local_; }

    TPDFForm *Form() const { return form_.get(); }

private:
    TPDFIndRef *NextPageRef();
    TPDFIndRef *FindPageRef(int index);

    TSmartPDFReader &reader_;
    TSmartPDFInfo *info_ = nullptr;
    TPDFStructure local_;
    TPDFDictionary *catalog_ = nullptr;
    TPDFIndRef *catalogRef_ = nullptr;
    TPDFDictionary *infoDict_ = nullptr;
    TPDFIndRef *pagesRef_ = nullptr;
    TPDFDictionary *pagesRoot_ = nullptr;
    std::unique_ptr<TPDFForm> form_;
    int lastIndex_ = 0;
    TPDFIndRef *lastRef_ = nullptr;
};

}  // namespace pdf
