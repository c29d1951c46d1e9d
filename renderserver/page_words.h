#pragma once

#include "foundation/document_protocol.h"
#include "pdf/document/smart_pdf_document.h"

#include <string>

namespace renderserver {

// The words shown on page (1-based) as the engine's text model makes them (pdf/text: the words
// the index reads too), in the reply's terms. error gets why the content could not be read whole
// (the words read up to there are kept); a missing page gives no words and an error.
foundation::PageWords ReadPageWords(pdf::TSmartPDFDocument &document, int page, std::string &error);

}  // namespace renderserver
