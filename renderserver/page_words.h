#pragma once

#include "foundation/document_protocol.h"
#include "pdf/document/smart_pdf_document.h"

#include <string>

namespace renderserver {

// The words shown on page (1-based), read through the renderer's text runs: a blank or a gap of
// more than a sixth of the font size along the baseline ends a word; lines follow the content's
// order, words within a line their place along it. error gets why the content could not be read
// whole (the words read up to there are kept); a missing page gives no words and an error.
foundation::PageWords ReadPageWords(pdf::TSmartPDFDocument &document, int page, std::string &error);

}  // namespace renderserver
