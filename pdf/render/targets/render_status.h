#pragma once

#include <string>

namespace pdf {

// How one render of a page ended. Callers decide on this alone; the text beside it says the same
// for people, in detail, and may be worded in any way.
enum class TRenderStatus {
    Drawn,         // the whole page
    DrawnInPart,   // drawn up to a content error; it is a page all the same
    WorkBudget,    // the page needs more work than one render may do: nothing is handed on
    TimeLimit,     // the page needs more time than one render may take: nothing is handed on
    ContentCap,    // a content of the page decodes past its byte limit (a decompression bomb)
    VectorCap,     // a vector output (metafile, EPS) passes its byte limit
    PageTooLarge,  // the page is too large for its output at the resolution asked for
    NothingDrawn,  // nothing of the page could be drawn or written, for another reason
};

// Why a page was not drawn whole: its status and the text that says so.
struct TRenderProblem {
    TRenderStatus status = TRenderStatus::NothingDrawn;
    std::string text;
};

}  // namespace pdf
