#pragma once

#include "foundation/document_protocol.h"
#include "renderserver/document_answer.h"
#include "renderserver/opened_document.h"

#include <functional>
#include <memory>
#include <string>

namespace renderserver {

// Answers one document request (words, links, outline, attachments, signatures, form, thumbnail)
// on the PDF file opened with password; called on several threads at once. The program wires it to the PDF library; tests may put a fake in its place.
using DocumentReader = std::function<DocumentAnswer(const std::string &pdfFileName, const std::string &password,
                                                    int page, const foundation::DocumentRequest &request)>;

// The reader of the program. The file it opens is kept in kept for the next request (none given: a
// set of its own): the words of a find come in a few dozen requests, and a manual's opening and the
// objects read for its first pages cost as much as a bunch of its pages again. Thumbnails, made on
// several threads at once, keep theirs in keptForThumbnails (none: not kept): the page strip asks
// for every page of one file.
DocumentReader PDFDocumentReader(std::shared_ptr<OpenDocuments> kept = nullptr,
                                 std::shared_ptr<OpenDocuments> keptForThumbnails = nullptr);

}  // namespace renderserver
