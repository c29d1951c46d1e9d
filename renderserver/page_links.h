#pragma once

#include "foundation/document_protocol.h"
#include "pdf/document/smart_pdf_document.h"

#include <string>

namespace renderserver {

// The link annotations of page (1-based): rectangle and target, as LinkTargetReader
// (link_targets.h) reads it. error is set for a missing page.
foundation::PageLinks ReadPageLinks(pdf::TSmartPDFDocument &document, int page, std::string &error);

}  // namespace renderserver
