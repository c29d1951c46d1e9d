#pragma once

#include "foundation/document_protocol.h"
#include "pdf/document/smart_pdf_document.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace renderserver {

// The document's attachments in a fixed order: the embedded files of the Names tree (by their
// keys), then those of file-attachment annotations page by page, each embedded stream once.
// The size is the one the file states, else the decoded length (-1 when it cannot be decoded
// within the reply's cap).
std::vector<foundation::AttachmentInfo> ListAttachments(pdf::TSmartPDFDocument &document);

// The decoded bytes of attachment index of that list; nothing when there is no such attachment.
// tooLarge is set (and nothing returned) when they would pass cap bytes.
std::optional<std::string> AttachmentBytes(pdf::TSmartPDFDocument &document, int index, std::size_t cap,
                                           bool &tooLarge);

}  // namespace renderserver
