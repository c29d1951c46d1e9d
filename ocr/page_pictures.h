#pragma once

#include <vector>

#include "platform/dib.h"

namespace pdfwriter {
class TPDFWriterDocument;
}

// A page's picture added to a PDF being written, in the form page_forms.h chooses for it. Both
// roads that write scanned pages use it (orvik-ocr's new files and the scan road's documents), so
// a compact page is the same whichever made it.
namespace ocr {

enum class TPictureForm {
    Bilevel,      // CCITT Group 4
    Jpeg,         // kPictureJpegQuality, grey staying one component
    MixedRaster,  // a one-bit text mask over a background of a third of the resolution
};

// A black-and-white page stays black and white; grey and colour pages are a JPEG, or with compact
// a text mask over a background.
TPictureForm PictureFormOf(bool bilevel, bool compact);

// Adds the page's picture to pdf in form. The images to show over the page's picture rectangle,
// in this order (the background first). Raises what the writer raises.
std::vector<int> AddPagePicture(pdfwriter::TPDFWriterDocument &pdf, const platform::Dib &image, TPictureForm form);

}  // namespace ocr
