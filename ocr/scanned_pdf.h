#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ocr/page_pictures.h"
#include "ocr/page_recognition.h"
#include "platform/stream.h"

namespace pdfwriter {
class TPDFWriterDocument;
}

// Recognised pages into a new PDF file with a text layer.
namespace ocr {

// The pages, each on a page of its picture's size at its resolution, the picture filling it in
// the smallest form that keeps what a reader sees (page_forms.h: Group 4 for black and white; grey
// and colour whole or as JPEG, whichever is smaller, a JPEG file's picture as the file had it;
// compact: a text mask over a smaller background), the words over it as an invisible text layer;
// pdfa makes it PDF/A-2b. Pages are added one at a time and their pictures need not be kept.
// Raises platform::Exception.
class TScannedPdf {
public:
    explicit TScannedPdf(bool pdfa, bool compact = false);
    ~TScannedPdf();
    TScannedPdf(const TScannedPdf &) = delete;
    TScannedPdf &operator=(const TScannedPdf &) = delete;

    // source: where the page's picture came from (page_pictures.h).
    void Add(const TOcrPage &page, const TPictureSource &source = {});
    int Pages() const { return pages_; }
    // The file's bytes; at least one page must have been added.
    std::string Finish();

private:
    std::unique_ptr<pdfwriter::TPDFWriterDocument> pdf_;
    platform::TMemoryStream bytes_;
    int pages_ = 0;
    bool compact_ = false;
};

// All pages at once.
std::string ScannedPdf(const std::vector<TOcrPage> &pages, bool pdfa, bool compact = false);

}  // namespace ocr
