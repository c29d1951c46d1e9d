#pragma once

#include "search/index/search_index.h"

#include <filesystem>
#include <string>
#include <vector>

namespace search {

// Text past this many bytes a file is left out of the index.
inline constexpr std::size_t kMaxTextBytes = std::size_t{10} << 20;

struct TExtractedText {
    std::vector<TPageText> pages;
    TFileFault fault = TFileFault::None;  // why a file that should have text gave none
    bool unreadable = false;  // could not be opened at all
};

// The text of a file: a PDF page by page as the engine's text model reads it (the words Pelmora
// shows for find and selection, with the engine's limits on every page), text and RTF files as
// the preview reads them (page 0); other files have no text.
// The text of an encrypted PDF is never read.
TExtractedText ExtractText(const std::filesystem::path &file);

}  // namespace search
