#pragma once

#include "renderserver/document_answer.h"
#include "renderserver/opened_document.h"

#include <string>

namespace renderserver {

// A page of the PDF file (1-based; below 1: page one) as a PNG whose longer side is size pixels,
// the other side in proportion (at least one pixel). The file is opened without a password: one that needs a
// password fails like a damaged one, so no picture of a decrypted page is ever made. The PDF
// library renders into memory only; nothing needs a display, a socket or a home folder. The file's
// opening is taken from and kept in kept, when given.
DocumentAnswer RenderThumbnail(const std::string &pdfFileName, int size, int page = 1, OpenDocuments *kept = nullptr);

}  // namespace renderserver
