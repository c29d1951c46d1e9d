#pragma once

#include <functional>
#include <string>

namespace renderserver {

// What one render gives back.
struct PageImage {
    std::string jpeg;       // the JPEG file's bytes; empty when nothing was drawn (no file, no page)
    std::string errorText;  // why nothing or not everything was drawn
    std::string warningText;  // what was left out of a page otherwise drawn (too deep nesting)
};

// Renders page (1-based) of the PDF file at dpi as a JPEG of the given quality. The program wires
// it to the PDF library; tests put a fake in its place. May throw.
using PageRenderer = std::function<PageImage(const std::string &pdfFileName, int page, int dpi, int quality)>;

}  // namespace renderserver
