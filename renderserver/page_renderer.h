#pragma once

#include <functional>
#include <string>

namespace renderserver {

// What kind of result a render gave. The server decides on this alone: the texts are for people
// and may be worded in any way.
enum class RenderOutcome {
    Drawn,           // the whole page
    DrawnInPart,     // a page drawn up to a content error; it is a page all the same
    FileUnreadable,  // the PDF file could not be opened, for another reason than those below
    NotPDF,          // the file is no PDF
    Damaged,         // a PDF that cannot be read
    PasswordNeeded,  // encrypted, and no password came
    PasswordWrong,   // encrypted, and the password that came does not open it
    EncryptionUnsupported,  // encrypted in a way that cannot be decrypted; errorText names it
    PageMissing,     // the file has no such page
    NothingDrawn,    // the page was found but nothing of it could be drawn
    // The page was found but not drawn for one of the renderer's limits:
    WorkBudget,      // it needs more work than one render may do
    TimeLimit,       // it needs more time than one render may take
    ContentCap,      // its content decodes past its byte limit
    VectorCap,       // its vector output passes its byte limit
    PageTooLarge,    // it is too large at the resolution asked for
};

// What one render gives back.
struct PageImage {
    std::string jpeg;       // the JPEG file's bytes; empty when nothing was drawn (no file, no page)
    std::string errorText;  // why nothing or not everything was drawn
    std::string warningText;  // what was left out of a page otherwise drawn (too deep nesting)
    // Drawn with no bytes still counts as nothing drawn: there is no page to write.
    RenderOutcome outcome = RenderOutcome::Drawn;
};

// Renders page (1-based) of the PDF file at dpi as a JPEG of the given quality, opening it with the
// password (empty: none). The program wires it to the PDF library; tests put a fake in its place.
// May throw.
using PageRenderer = std::function<PageImage(const std::string &pdfFileName, int page, int dpi, int quality,
                                             const std::string &password)>;

}  // namespace renderserver
