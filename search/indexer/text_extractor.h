#pragma once

#include "facts/document_facts.h"
#include "pdf/document/file_budget.h"
#include "search/index/search_index.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platform {
class TStream;
}

namespace search {

// Text past this many bytes a file is left out of the index.
inline constexpr std::size_t kMaxTextBytes = std::size_t{10} << 20;

// What the indexer spends on one file at most; past it the file keeps what was read, marked
// OverBudget.
struct TFileBudget : pdf::TFileBudget {
    std::size_t textBytes = kMaxTextBytes;
};

struct TExtractedText {
    std::vector<TPageText> pages;
    TFileFault fault = TFileFault::None;  // why a file that should have text gave none
    // What the document says of itself: read from its words (with their boxes on a PDF's pages),
    // an e-invoice's from its terms.
    facts::TDocumentFacts facts;
};

// The pages of a PDF whose words the facts are read from: a document names itself at its start.
inline constexpr int kFactPages = 10;

// The text of a file: a PDF page by page as the engine's text model reads it (the words Pelmora
// shows for find and selection, with the engine's limits on every page), text and RTF files as
// the preview reads them (page 0); other files have no text.
// The text of an encrypted PDF is never read. name: the file's name (its extension tells text files).
TExtractedText ExtractText(platform::TStream &file, const std::filesystem::path &name, const TFileBudget &budget = {});

}  // namespace search
