#pragma once

#include "foundation/document_protocol.h"
#include "pdf/document/document_objects.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/objects/objects.h"
#include "pdf/render/targets/page_geometry.h"

#include <map>
#include <string>
#include <string_view>

// Small readers of document objects that the words, links and attachment requests share. Every
// walk is bounded: the objects come from the file.
namespace renderserver {

// A page's dictionary and its box and rotation.
struct PageOf {
    pdf::TPDFDictionary *dict = nullptr;
    pdf::TPageBox box;
    foundation::PageGeometry geometry;
};
// Page (1-based) of document; dict nullptr when there is none.
PageOf FindPage(pdf::TSmartPDFDocument &document, int page);
// The same for a page's dictionary (null: none).
PageOf PageOfDict(pdf::TSmartPDFDocument &document, pdf::TPDFDictionary *dict);

// A rectangle of the page's user space in the reply's terms (top-left of the page box, y down).
foundation::DocRect RectOnPage(const pdf::TPageBox &box, double ux0, double uy0, double ux1, double uy1);

// The engine's object readers, used throughout the server's requests.
using pdf::ArrayOf;
using pdf::DictOf;
using pdf::StreamOf;
using pdf::TextOf;
using pdf::WalkNameTree;

// The 1-based page numbers of the document's page objects, by object number. A page is numbered
// from its Parent chain up to the root, weighing the kids before it on each level as the page
// tree's lookup does; where the chain does not lead there, the whole tree is walked once.
class PageNumbers {
public:
    explicit PageNumbers(pdf::TSmartPDFDocument &document) : document_(document) {}
    // 0 when objNum is no page of the document.
    int Of(std::int32_t objNum);

private:
    int byParents(std::int32_t objNum);
    void build();

    pdf::TSmartPDFDocument &document_;
    bool built_ = false;
    std::map<std::int32_t, int> numbers_;
};

}  // namespace renderserver
