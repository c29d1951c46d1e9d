#pragma once

#include "foundation/document_protocol.h"
#include "pdf/document/smart_pdf_document.h"

#include <string>

namespace renderserver {

// The link annotations of page (1-based): rectangle and target. A destination (explicit, or a
// name looked up in the catalog's Dests or the Names tree's Dests) and the named actions
// FirstPage, LastPage, NextPage and PrevPage lead to a page of the document; URI actions give
// their address; every other action is told by its kind only. error is set for a missing page.
foundation::PageLinks ReadPageLinks(pdf::TSmartPDFDocument &document, int page, std::string &error);

}  // namespace renderserver
