#pragma once

#include <string>
#include <vector>

#include <QSize>

#include "ocr/recognizer.h"

// Pictures (the page files of a scan) into one PDF file: each picture as wide as an A4 page,
// stored at its full resolution, one below the other; shorter pictures share a page.
namespace scan {

// Where a picture lands: page index, top and displayed size in the writer's canvas units.
struct TPicturePlace {
    int Page = 0;
    int Top = 0;
    QSize Size;
};

// The picture flow: every picture scaled to pageWidth keeping its aspect (a picture that would be
// taller than the page is fitted to the page height instead, so the page break never cuts it),
// placed below the previous one, on a new page when it does not fit on the current one. Pictures
// with no width or height keep their size.
std::vector<TPicturePlace> FlowPictures(const std::vector<QSize> &pictures, int pageWidth, int pageHeight);

class TImage2PDF {
public:
    // Writes the pictures of Files into one PDF file at Target (empty: the first picture's name
    // with ".PDF"). True when the file was written; Files then holds only the name the writer used
    // (Target, or its next free "[n]" name when Target was taken meanwhile). On failure nothing is
    // left on disk, the reason is shown, Files keeps its pictures and the result is false.
    bool ConvertImagesToPdf(std::vector<std::string> &Files, const std::string &Target);

    // The screen resolution the pages are laid out at (the writer's resolution).
    int ScreenPixelsPerInch = 96;
    // Recognised words per picture of Files (in the picture's pixels), written over it as an
    // invisible text layer; empty: none.
    std::vector<std::vector<ocr::TOcrWord>> Words;
    // Writes PDF/A-2b.
    bool PdfA = false;
    // Grey and colour pictures as a sharp text mask over a background of a third of the resolution
    // (black-and-white ones as Group 4), as orvik-ocr --compact stores them; the layout is the same.
    bool Compact = false;
};

}  // namespace scan
