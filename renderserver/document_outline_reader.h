#pragma once

#include "foundation/document_outline.h"
#include "pdf/document/smart_pdf_document.h"

namespace renderserver {

// The document's outline (the catalog's Outlines), in the tree's order. Past the caps of
// foundation/document_outline.h, and at an item met twice (a loop in a damaged file), the outline
// is cut and says why. branch 0: every entry, with the targets (read as a link's are) of those
// shown as the file opens the tree; the others keep page -1: reading every target of a large
// manual's outline decodes most of the file. branch n: the entries below the n-th (1-based, in
// the tree's order), every target read, their depths counted from the first level below it.
foundation::DocumentOutline ReadDocumentOutline(pdf::TSmartPDFDocument &document, int branch = 0);

}  // namespace renderserver
