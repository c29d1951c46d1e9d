#pragma once

#include <string>

namespace pdf {

// A word of a page as the text model makes it.
struct TPDFTextWord {
    std::string text;  // UTF-8, without blanks; a line-end hyphen that only broke the word is left out
    double left = 0, bottom = 0, right = 0, top = 0;  // the page's user space, y up
    int line = 0;            // words of one line share it; lines count up in reading order
    bool joinsNext = false;  // the next word (on the next line) goes on this one without a blank
    // From an annotation's appearance (a filled form field, a typewriter or comment box): found
    // like the page's words, but no statement of the document's own.
    bool annotation = false;
};

}  // namespace pdf
