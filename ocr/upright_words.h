#pragma once

#include <vector>

#include "ocr/page_recognition.h"
#include "pdf/writer/text_layer.h"

// Words recognised on a page's picture turned upright and straightened, put back on the page as
// it stands: a PDF page keeps its own pixels, so its text layer must follow the page's picture,
// not the one recognition saw.
namespace ocr {

// page.Words (pixels of page.Image, the picture after page.Turned and page.Skew) in points of the
// page whose picture, page.SourceWidth x page.SourceHeight pixels at dpi, fills it from its top
// left corner; each word about its own middle, level with the page's quarter turn (0, 90, 180 or
// 270 degrees: pdfwriter::TOcrWord::Angle), the skew left out.
std::vector<pdfwriter::TOcrWord> WordsOnPageAsItStands(const TOcrPage &page, double dpi);
// The same words for the page shown turned by page.Turned (pdfwriter::TPDFIncrementalUpdate::
// TurnPage): upright, in points of that view, only the skew taken back. Readers then take the
// lines in their order, as they do on an upright page; text turned a quarter they read in pieces.
std::vector<pdfwriter::TOcrWord> WordsOnTurnedPage(const TOcrPage &page, double dpi);

}  // namespace ocr
