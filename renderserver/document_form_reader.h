#pragma once

#include "foundation/document_form.h"
#include "renderserver/document_answer.h"

#include <string>

namespace pdf {
class TSmartPDFDocument;
}

// The document's form for the explorer, and its values written back: as an update appended to the
// file, through the one road for writes in place (a checked temporary copy renamed onto the file).
namespace renderserver {

// The fields of the file at path (opened as document) with their widgets on the pages.
foundation::DocumentForm ReadDocumentForm(pdf::TSmartPDFDocument &document, const std::string &path);

// Writes the values save names into save.target: the file at path with the update appended. The
// file itself is never written when it carries a signature or an e-invoice (the answer says why),
// nor when it changed since it was read.
DocumentAnswer SaveDocumentForm(const std::string &path, const foundation::FormSave &save);

}  // namespace renderserver
