#pragma once

#include <string>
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
    Smaller,      // whole or JPEG, whichever is smaller (SmallerPicture), grey staying one component
    MixedRaster,  // a one-bit text mask over a background of a third of the resolution
};

// Where a picture came from, when that was a JPEG file: a picture stored as the file had it loses
// nothing more.
struct TPictureSource {
    std::string Jpeg;     // the file's bytes, for a picture stored unchanged
    int JpegQuality = 0;  // the quality the file was stored at, for a picture drawn anew from it
};

// A black-and-white page stays black and white; grey and colour pages are stored the smaller way,
// or with compact as a text mask over a background.
TPictureForm PictureFormOf(bool bilevel, bool compact);

// Adds the page's picture to pdf in form; a Smaller picture from a JPEG source is that JPEG, or
// the JPEG of its quality. The images to show over the page's picture rectangle, in this order
// (the background first). Raises what the writer raises.
std::vector<int> AddPagePicture(pdfwriter::TPDFWriterDocument &pdf, const platform::Dib &image, TPictureForm form,
                                const TPictureSource &source = {});

}  // namespace ocr
