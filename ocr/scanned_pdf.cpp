#include "ocr/scanned_pdf.h"

#include <algorithm>
#include <cmath>

#include "ocr/page_forms.h"
#include "ocr/page_pictures.h"
#include "ocr/picture_pages.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "platform/stream.h"

namespace ocr {

namespace {

double Points(int pixels, int dpi) { return pixels * 72.0 / dpi; }

}  // namespace

TScannedPdf::TScannedPdf(bool pdfa, bool compact)
    : pdf_(std::make_unique<pdfwriter::TPDFWriterDocument>()), compact_(compact)
{
    pdf_->AutoLaunch = false;
    pdf_->Compression = pdfwriter::ctFlate;
    pdf_->JPEGQuality = kPictureJpegQuality;
    pdf_->Resolution = 72;  // canvas units are points
    pdf_->PDFA = pdfa;
    // The writer's stock texts would describe nothing of a scan.
    pdfwriter::TPDFDocInfo &info = pdf_->DocumentInfo();
    info.Creator = "orvik-ocr";
    info.Author = info.Keywords = info.Subject = info.Title = "";
    pdf_->OutputStream = &bytes_;
}

TScannedPdf::~TScannedPdf()
{
    try {
        if (pdf_->Printing()) pdf_->Abort();
    } catch (const std::exception &) {
        // Nothing was written anywhere: the bytes are only in memory.
    }
}

void TScannedPdf::Add(const TOcrPage &page, const TPictureSource &source)
{
    try {
        if (pages_++ == 0)
            pdf_->BeginDoc();
        else
            pdf_->NewPage();
        const platform::Dib &image = page.Image;
        const int dpiX = image.XDpi() > 0 ? image.XDpi() : kUnknownDpi;
        const int dpiY = image.YDpi() > 0 ? image.YDpi() : kUnknownDpi;
        pdfwriter::TPDFPage &out = *pdf_->CurrentPage();
        const int width = std::max(1, static_cast<int>(std::lround(Points(image.Width(), dpiX))));
        const int height = std::max(1, static_cast<int>(std::lround(Points(image.Height(), dpiY))));
        out.DevSetWidth(width);
        out.DevSetHeight(height);
        if (image.Empty()) return;
        for (const int index : AddPagePicture(*pdf_, image, PictureFormOf(page.Bilevel, compact_), source))
            out.ShowImage(index, 0, 0, width, height, 0);
        // The picture is stretched to whole points; the words go where the picture shows them.
        const double scaleX = image.Width() * 72.0 / width, scaleY = image.Height() * 72.0 / height;
        if (!page.Words.empty()) out.ShowTextLayer(PageWords(page.Words, scaleX, scaleY));
    } catch (const std::exception &error) {
        throw platform::Exception(error.what());
    }
}

std::string TScannedPdf::Finish()
{
    if (pages_ == 0) throw platform::Exception("Keine Seite zu schreiben");
    try {
        pdf_->EndDoc();
    } catch (const std::exception &error) {
        throw platform::Exception(error.what());
    }
    return bytes_.Bytes();
}

std::string ScannedPdf(const std::vector<TOcrPage> &pages, bool pdfa, bool compact)
{
    TScannedPdf pdf(pdfa, compact);
    for (const TOcrPage &page : pages) pdf.Add(page);
    return pdf.Finish();
}

}  // namespace ocr
