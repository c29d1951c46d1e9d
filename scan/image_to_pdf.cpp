#include "scan/image_to_pdf.h"

#include <cmath>
#include <filesystem>

#include <QImage>
#include <QImageReader>

#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "scan/dib_graphic.h"
#include "scan/pdfwriter/pdf_page.h"
#include "scan/pdfwriter/pdf_writer_document.h"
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
        pdf.SetFileName(target);
        pdf.BeginDoc();
        ShapePage(pdf.GetPage(0));
        const int pageWidth = static_cast<int>(ScreenPixelsPerInch * kA4Width / 72);
        const std::vector<TPicturePlace> places = FlowPictures(sizes, pageWidth, pdf.GetPage(0).DevGetHeight());
        for (std::size_t i = 0; i < Files.size(); ++i) {
            while (pdf.PageCount() <= places[i].Page) {
                pdf.NewPage();
                ShapePage(*pdf.CurrentPage());
            }
            TDibGraphic picture;
            picture.Assign(LoadPicture(Files[i]));
            if (picture.GetEmpty()) continue;
            const int index = pdf.AddImage(picture.Image(), pdfwriter::icFlate);
            pdf.CurrentPage()->DevShowImage(index, 0, places[i].Top, places[i].Size.width(), places[i].Size.height(), 0);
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
