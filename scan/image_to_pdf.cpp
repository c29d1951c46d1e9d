#include "scan/image_to_pdf.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QImage>
#include <QImageReader>

#include "foundation/folders.h"
#include "ocr/page_pictures.h"
#include "ocr/page_recognition.h"
#include "platform/metafile/metafile_canvas.h"
#include "platform/qt/qstr.h"
#include "scan/dib_graphic.h"
#include "scan/scan_text.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "ui/busy_cursor.h"
#include "ui/message_box.h"

namespace scan {

namespace {

constexpr int kA4Width = 595;  // points
constexpr int kA4SizeCode = 2;
constexpr int kPortrait = 0;

QSize DisplayedSize(QSize picture, int pageWidth, int pageHeight)
{
    if (picture.width() <= 0 || picture.height() <= 0) return picture;
    const double scale = static_cast<double>(pageWidth) / picture.width();
    QSize shown(pageWidth, static_cast<int>(std::nearbyint(picture.height() * scale)));
    if (shown.height() > pageHeight) {
        const double fit = static_cast<double>(pageHeight) / picture.height();
        shown = QSize(std::max(1, static_cast<int>(std::nearbyint(picture.width() * fit))), pageHeight);
    }
    return shown;
}

QImage LoadPicture(const std::string &path)
{
    QImageReader reader(platform::toQString(path));
    QImage picture = reader.read();
    if (picture.isNull())
        throw platform::Exception("Bild kann nicht eingefügt werden:<br>" + path + ": " +
                                  reader.errorString().toStdString());
    return picture;
}

void SetUpWriter(pdfwriter::TPDFWriterDocument &pdf)
{
    pdf.AutoLaunch = false;
    pdf.Compression = pdfwriter::ctFlate;
    pdfwriter::TPDFDocInfo &info = pdf.DocumentInfo();
    info.Author = "Windows 9x/NT/2000/XP User";
    info.Creator = "Kestrim Dokument-Scanning";
    info.Keywords = "Kestrim with Zentrel";
    info.Subject = "None";
    info.Title = "No Title";
    pdf.PageLayout = pdfwriter::plSinglePage;
    pdf.PageMode = pdfwriter::pmUseOutlines;
    pdf.JPEGQuality = 80;
    pdf.ViewerPreferences = {pdfwriter::vpCenterWindow};
    pdf.SetVersion(pdfwriter::v13);
    // Pictures are stored losslessly, never as JPEG.
    pdf.EMFImageAsJpeg = false;
}

void ShapePage(pdfwriter::TPDFPage &page)
{
    page.SetSize(kA4SizeCode);
    page.SetOrientation(kPortrait);
}

// A picture in its compact form, shown straight on the page where the flow put it (writer units,
// from the top left): the canvas would store it as it came.
void ShowCompactPicture(pdfwriter::TPDFWriterDocument &pdf, const QImage &loaded, const TPicturePlace &place)
{
    const bool bilevel = loaded.depth() == 1;
    platform::Dib image;
    if (loaded.isGrayscale() && !bilevel) {
        // A grey scan stays one component in its background too.
        const QImage grey = loaded.convertToFormat(QImage::Format_Grayscale8);
        const auto dpi = [](int perMeter) { return perMeter > 0 ? static_cast<int>(perMeter * 0.0254 + 0.5) : 200; };
        image.NewImage(grey.width(), grey.height(), platform::dfGray8, nullptr, dpi(grey.dotsPerMeterX()),
                       dpi(grey.dotsPerMeterY()));
        for (int y = 0; y < grey.height(); ++y)
            std::copy_n(grey.constScanLine(y), grey.width(), image.ScanLine(y));
    } else {
        image = ToScanDib(loaded);
    }
    for (const int index : ocr::AddPagePicture(pdf, image, ocr::PictureFormOf(bilevel, true)))
        pdf.CurrentPage()->DevShowImage(index, 0, place.Top, place.Size.width(), place.Size.height(), 0);
}

// The pictures of one page (from Next on, while they are on the current page) drawn on the page's
// canvas at full resolution; the writer plays the canvas into the page when the page is closed.
// The layout counts in the writer's units (screen pixels); the canvas measures its own reference
// device, so the page origin (no margins) and the scale between the two are set around the drawing.
void DrawPage(pdfwriter::TPDFWriterDocument &pdf, const std::vector<std::string> &files,
              const std::vector<TPicturePlace> &places, std::size_t &next,
              const std::vector<std::vector<ocr::TOcrWord>> &words, const std::vector<QSize> &sizes, bool compact)
{
    auto *canvas = dynamic_cast<pdfwriter::TPDFMetafileCanvas *>(pdf.GetCanvas());
    if (canvas == nullptr) throw platform::Exception("Die Seite hat keine Zeichenfläche");
    platform::metafile::TMetafileCanvas &surface = canvas->Metafile;
    const int page = pdf.PageCount() - 1;
    const double scale = static_cast<double>(pdfwriter::kCanvasDpi) / pdf.Resolution;
    const std::size_t first = next;
    surface.SaveDC();
    surface.SetWorldTransform({scale, 0, 0, scale, 0, 0});
    for (; next < places.size() && places[next].Page == page; ++next) {
        TDibGraphic picture;
        // A one-bit picture (a black-and-white scan) stays one bit, which the writer stores as a fax
        // image instead of colour rows; an 8-bit one keeps its palette (a grey scan: one byte a
        // pixel).
        const QImage loaded = LoadPicture(files[next]);
        if (compact) {
            ShowCompactPicture(pdf, loaded, places[next]);
            continue;
        }
        if ((loaded.depth() == 1 || loaded.format() == QImage::Format_Indexed8) && !loaded.hasAlphaChannel())
            picture.LoadFromBitmapHandle(loaded);
        else
            picture.Assign(loaded);
        if (picture.GetEmpty()) continue;
        const TPicturePlace &place = places[next];
        surface.StretchDIBits(0, place.Top, place.Size.width(), place.Size.height(), picture.Image());
    }
    surface.RestoreDC(-1);
    // The words of the page's pictures where the pictures show them, in points from the top left.
    std::vector<pdfwriter::TOcrWord> layer;
    const double points = 72.0 / pdf.Resolution;
    for (std::size_t i = first; i < next && i < words.size(); ++i) {
        const TPicturePlace &place = places[i];
        if (words[i].empty() || place.Size.width() <= 0 || sizes[i].width() <= 0) continue;
        const double dpiX = sizes[i].width() * 72.0 / (place.Size.width() * points);
        const double dpiY = sizes[i].height() * 72.0 / (place.Size.height() * points);
        const auto placed = ocr::PageWords(words[i], dpiX, dpiY, 0, place.Top * points);
        layer.insert(layer.end(), placed.begin(), placed.end());
    }
    if (!layer.empty()) pdf.CurrentPage()->ShowTextLayer(layer);
}

}  // namespace

std::vector<TPicturePlace> FlowPictures(const std::vector<QSize> &pictures, int pageWidth, int pageHeight)
{
    std::vector<TPicturePlace> places;
    int page = 0, top = 0;
    for (const QSize &picture : pictures) {
        const QSize shown = DisplayedSize(picture, pageWidth, pageHeight);
        if (top > 0 && top + shown.height() > pageHeight) {
            ++page;
            top = 0;
        }
        places.push_back({page, top, shown});
        top += shown.height();
    }
    return places;
}

bool TImage2PDF::ConvertImagesToPdf(std::vector<std::string> &Files, const std::string &Target)
{
    if (Files.empty()) return false;
    ui::ShowBusyCursor();
    struct NormalCursor {
        ~NormalCursor() { ui::ShowNormalCursor(); }
    } normalCursor;
    pdfwriter::TPDFWriterDocument pdf;
    try {
        std::vector<QSize> sizes;
        for (const std::string &path : Files) sizes.push_back(QImageReader(platform::toQString(path)).size());

        std::string target = Target.empty() ? std::filesystem::path(Files.front()).replace_extension(".PDF").string() : Target;
        const std::string folder = std::filesystem::path(target).parent_path().string();
        if (!folder.empty() && !foundation::ForceFolders(folder))
            throw platform::Exception("Verzeichnis kann nicht erstellt werden: " + folder);

        SetUpWriter(pdf);
        pdf.Resolution = ScreenPixelsPerInch;
        pdf.PDFA = PdfA;
        pdf.SetFileName(target);
        pdf.BeginDoc();
        ShapePage(pdf.GetPage(0));
        const int pageWidth = static_cast<int>(ScreenPixelsPerInch * kA4Width / 72);
        const std::vector<TPicturePlace> places = FlowPictures(sizes, pageWidth, pdf.GetPage(0).DevGetHeight());
        const int pages = places.empty() ? 1 : places.back().Page + 1;
        std::size_t next = 0;
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                pdf.NewPage();
                ShapePage(*pdf.CurrentPage());
            }
            DrawPage(pdf, Files, places, next, Words, sizes, Compact);
        }
        pdf.EndDoc();
        Files.assign(1, pdf.UsedFileName());
        return true;
    } catch (const std::exception &error) {
        // The writer removes its unfinished file; nothing half-written stays in the user's folder.
        if (pdf.Printing()) pdf.Abort();
        ui::ShowNormalCursor();
        ui::ShowMessageBox(QStringLiteral("<b>Fehler:<br></b>") + QString::fromStdString(error.what()));
        return false;
    }
}

}  // namespace scan
