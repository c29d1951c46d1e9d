#include "ocr/scanned_pdf.h"

#include <cmath>

#include <allheaders.h>

#include "ocr/pix_image.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "platform/stream.h"

namespace ocr {

namespace {

struct PixaDeleter {
    void operator()(Pixa *pixa) const { pixaDestroy(&pixa); }
};

platform::Dib PageOf(Pix *pix)
{
    platform::Dib page = FromPix(pix);
    if (page.XDpi() <= 0 || page.YDpi() <= 0) {
        page.SetXDpi(kUnknownDpi);
        page.SetYDpi(kUnknownDpi);
    }
    return page;
}

double Points(int pixels, int dpi) { return pixels * 72.0 / dpi; }

}  // namespace

std::vector<platform::Dib> LoadImagePages(const std::string &path)
{
    l_int32 format = IFF_UNKNOWN;
    if (findFileFormat(path.c_str(), &format) != 0) format = IFF_UNKNOWN;
    std::vector<platform::Dib> pages;
    const bool tiff = format == IFF_TIFF || (format >= IFF_TIFF_PACKBITS && format <= IFF_TIFF_JPEG);
    if (tiff) {
        std::unique_ptr<Pixa, PixaDeleter> pixa(pixaReadMultipageTiff(path.c_str()));
        if (!pixa) throw platform::Exception(path + ": TIFF-Datei kann nicht gelesen werden");
        for (l_int32 i = 0; i < pixaGetCount(pixa.get()); ++i) {
            PixPtr pix(pixaGetPix(pixa.get(), i, L_CLONE));
            if (pix) pages.push_back(PageOf(pix.get()));
        }
    } else if (format == IFF_PNG || format == IFF_JFIF_JPEG) {
        PixPtr pix(pixRead(path.c_str()));
        if (!pix) throw platform::Exception(path + ": Bild kann nicht gelesen werden");
        pages.push_back(PageOf(pix.get()));
    } else {
        throw platform::Exception(path + ": kein PNG-, JPEG- oder TIFF-Bild");
    }
    if (pages.empty()) throw platform::Exception(path + ": enthält keine Seite");
    return pages;
}

std::string ScannedPdf(const std::vector<TOcrPage> &pages, bool pdfa)
{
    if (pages.empty()) throw platform::Exception("Keine Seite zu schreiben");
    pdfwriter::TPDFWriterDocument pdf;
    platform::TMemoryStream bytes;
    try {
        pdf.AutoLaunch = false;
        pdf.Compression = pdfwriter::ctFlate;
        pdf.JPEGQuality = 80;
        pdf.Resolution = 72;  // canvas units are points
        pdf.PDFA = pdfa;
        // The writer's stock texts would describe nothing of a scan.
        pdfwriter::TPDFDocInfo &info = pdf.DocumentInfo();
        info.Creator = "orvik-ocr";
        info.Author = info.Keywords = info.Subject = info.Title = "";
        pdf.OutputStream = &bytes;
        pdf.BeginDoc();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) pdf.NewPage();
            const TOcrPage &page = pages[i];
            const platform::Dib &image = page.Image;
            const int dpiX = image.XDpi() > 0 ? image.XDpi() : kUnknownDpi;
            const int dpiY = image.YDpi() > 0 ? image.YDpi() : kUnknownDpi;
            pdfwriter::TPDFPage &out = *pdf.CurrentPage();
            const int width = std::max(1, static_cast<int>(std::lround(Points(image.Width(), dpiX))));
            const int height = std::max(1, static_cast<int>(std::lround(Points(image.Height(), dpiY))));
            out.DevSetWidth(width);
            out.DevSetHeight(height);
            if (image.Empty()) continue;
            const int index = pdf.AddImage(image, pdfwriter::icDCT);
            out.ShowImage(index, 0, 0, width, height, 0);
            // The picture is stretched to whole points; the words go where the picture shows them.
            const double scaleX = image.Width() * 72.0 / width, scaleY = image.Height() * 72.0 / height;
            if (!page.Words.empty()) out.ShowTextLayer(PageWords(page.Words, scaleX, scaleY));
        }
        pdf.EndDoc();
        return bytes.Bytes();
    } catch (const std::exception &error) {
        if (pdf.Printing()) pdf.Abort();
        throw platform::Exception(error.what());
    }
}

}  // namespace ocr
