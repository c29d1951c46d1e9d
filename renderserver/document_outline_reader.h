#pragma once

#include "foundation/document_outline.h"
#include "pdf/document/smart_pdf_document.h"

namespace renderserver {

// The document's outline (the catalog's Outlines), in the tree's order, each item's target read as
// a link's is. Past the caps of foundation/document_outline.h, and at an item met twice (a loop in
// a damaged file), the outline is cut and says why.
foundation::DocumentOutline ReadDocumentOutline(pdf::TSmartPDFDocument &document);

}  // namespace renderserver
