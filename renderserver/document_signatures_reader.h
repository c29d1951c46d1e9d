#pragma once

#include "foundation/document_signatures.h"

#include <string>

namespace renderserver {

// The signatures of the PDF file checked with the system's trust anchors and those in trustFolder
// (empty: none), as the explorer shows them. A file without signature fields is told so from its
// form alone, without reading its bytes, and one that does not open has none; a refused trust
// folder is the reply's error.
foundation::DocumentSignatures ReadDocumentSignatures(const std::string &pdfFileName, const std::string &password,
                                                      const std::string &trustFolder);

}  // namespace renderserver
