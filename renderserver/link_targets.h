#pragma once

#include "foundation/document_protocol.h"
#include "pdf/document/smart_pdf_document.h"
#include "renderserver/document_objects.h"

#include <map>
#include <string>

namespace renderserver {

// Where a link or an outline item leads.
struct LinkTarget {
    foundation::LinkKind kind = foundation::LinkKind::Other;
    std::string uri;  // for Uri
    int page = 0;     // for Page: 1-based
    // For Page: the destination's place in points from the top of the page as shown (its box
    // turned by its Rotate); -1 when the destination names none there (Fit, a null coordinate, a
    // FitH on a page turned a quarter).
    double top = -1;
};

// Reads the targets of one page's links, or of the outline's items (page 0). A destination
// (explicit, or a name looked up in the catalog's Dests or the Names tree's Dests) and the named
// actions FirstPage, LastPage, NextPage and PrevPage lead to a page of the document; URI actions
// give their address; every other action is told by its kind only.
class LinkTargetReader {
public:
    LinkTargetReader(pdf::TSmartPDFDocument &document, int page) : document_(document), pages_(document), page_(page) {}

    // holder: a link annotation or an outline item, with its A (action) or Dest.
    LinkTarget Read(pdf::TPDFDictionary &holder);

private:
    void destination(pdf::TPDFObject *dest, LinkTarget &target);
    pdf::TPDFObject *lookUp(const std::string &key);
    int namedActionPage(pdf::TPDFObject *n);

    pdf::TSmartPDFDocument &document_;
    PageNumbers pages_;
    int page_;
    // The Names tree's destinations, read on the first name not in the catalog's Dests: an outline
    // looks up hundreds of names, and walking the tree for each would take as many walks.
    bool namesRead_ = false;
    std::map<std::string, pdf::TPDFObject *> names_;
};

}  // namespace renderserver
