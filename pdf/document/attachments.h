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
// keys), then those of file-attachment annotations page by page, each embedded stream once.
// The size is the one the file states, else the decoded length (-1 when it cannot be decoded
// within decodeCap bytes). With a file's budget, the pages searched are those it allows, and the
// search ends when its time is spent.
std::vector<TAttachmentInfo> ListAttachments(TSmartPDFDocument &document, std::size_t decodeCap,
                                             const TFileClock *budget = nullptr);

// The decoded bytes of attachment index of that list; nothing when there is no such attachment.
// tooLarge is set (and nothing returned) when they would pass cap bytes.
std::optional<std::string> AttachmentBytes(TSmartPDFDocument &document, int index, std::size_t cap, bool &tooLarge,
                                           const TFileClock *budget = nullptr);

}  // namespace pdf
