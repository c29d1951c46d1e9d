#pragma once

#include "foundation/document_protocol.h"
#include "foundation/render_protocol.h"

#include <functional>
#include <string>

namespace renderserver {

// What a document request gives: the reply file's bytes, or why there are none.
struct DocumentAnswer {
    std::string bytes;
    std::string errorText;  // empty: bytes is the reply
    foundation::RenderFailure kind = foundation::RenderFailure::Other;
};

// Answers one document request (words, links, attachment list, attachment bytes) on the PDF file
// opened with password. The program wires it to the PDF library; tests may put a fake in its place.
using DocumentReader = std::function<DocumentAnswer(const std::string &pdfFileName, const std::string &password,
                                                    int page, const foundation::DocumentRequest &request)>;

// The reader of the program: the file opened afresh for every request, nothing kept between them.
DocumentReader PDFDocumentReader();

}  // namespace renderserver
