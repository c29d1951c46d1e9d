#pragma once

#include "pdf/document/file_budget.h"
#include "pdf/document/smart_pdf_document.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pdf {

struct TAttachmentInfo {
    std::string name;         // as the file names it (not yet cleaned for saving)
    std::int64_t size = -1;   // bytes; -1 when unknown
    std::string mimeType;     // "" when the file gives none
    std::string description;  // "" when none
};

// The document's attachments in a fixed order: the embedded files of the Names tree (by their
// keys), the document's associated files (/AF), then page by page the page's associated files and
// those of file-attachment annotations, each embedded stream once, whatever its /AFRelationship;
// objects in object streams and cross-reference streams are read as any. The size is the one the
// file states, else for the first eight the decoded length (-1 when it cannot be decoded within
// decodeCap bytes, for the others, and with decodeCap 0). With a file's budget, the pages searched
// are those it allows, and the search ends when its time is spent.
std::vector<TAttachmentInfo> ListAttachments(TSmartPDFDocument &document, std::size_t decodeCap,
                                             const TFileClock *budget = nullptr);

// The decoded bytes of attachment index of that list; nothing when there is no such attachment.
// tooLarge is set (and nothing returned) when they would pass cap bytes.
std::optional<std::string> AttachmentBytes(TSmartPDFDocument &document, int index, std::size_t cap, bool &tooLarge,
                                           const TFileClock *budget = nullptr);

}  // namespace pdf
