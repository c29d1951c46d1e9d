// Pages printed through QPrinter's PDF output, rendered back by MuPDF, against our own render of the
// page placed on the sheet by hand: each fit mode with and without auto-rotate.

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "pdf/picasso/printer_page.h"
#include "support/page_fidelity.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Numbers for content streams, without the locale.
std::string num(double v) { return std::to_string(static_cast<int>(std::lround(v))); }

// A page of w x h points covered in bands, a black triangle at its top left, a dark bar down its
// left edge and a white block at its bottom right: wrong turns, mirrors or places all show.
std::string pageContent(double w, double h) {
    std::string c;
    for (int i = 0; i < 8; ++i)
        c += std::string(i % 2 ? "0.35" : "0.75") + " g 0 " + num(h * i / 8) + " " + num(w) + " " + num(h / 8 + 1) + " re f\n";
    c += "0 g 0 " + num(h) + " m " + num(w / 2) + " " + num(h) + " l 0 " + num(h / 2) + " l f\n";
    c += "0.1 g 0 0 " + num(w / 10) + " " + num(h) + " re f\n";
    c += "1 g " + num(w * 0.6) + " 0 " + num(w * 0.4) + " " + num(h * 0.3) + " re f\n";
    return c;
}

struct PageSize {
    double w, h;
};
// A small landscape page (fitting enlarges it, auto-rotate turns it on a portrait sheet) and a
// large portrait page (fitting and shrinking make it smaller; as it is, it runs off the sheet).
constexpr PageSize kPages[] = {{400, 250}, {700, 1000}};

std::string sourceFile() {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 2 /Kids [3 0 R 5 0 R] >>");
    for (int i = 0; i < 2; ++i) {
        const int page = 3 + 2 * i;
        b.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(kPages[i].w) + " " + num(kPages[i].h) +
                           "] /Contents " + std::to_string(page + 1) + " 0 R >>");
        b.stream(page + 1, "", pageContent(kPages[i].w, kPages[i].h));
    }
    b.finish(b.classicXref("/Size 7 /Root 1 0 R"));
    return b.bytes();
}

// Where the page should land, worked out on the sheet in points: turned a quarter (its top to
// the sheet's left) when auto-rotate finds the orientations differ; scaled to the printable area
// (fit 1) or only down (fit 2); centred in the printable area, or in the whole sheet when
// auto-rotate leaves the size alone; as it is from the sheet's top left otherwise. Nothing lands
// outside the printable area.
QImage expectedSheet(const QImage &page, PageSize size, const QPageLayout &layout, int fit, bool autoRotate,
                     QSize pixels, int dpi, bool topToTheLeft = true) {
    QImage sheet(pixels, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(dpi / 72.0, dpi / 72.0);
    const QRectF area = layout.paintRect(QPageLayout::Point);
    const QRectF whole = layout.fullRect(QPageLayout::Point);
    p.setClipRect(area);
    const bool turned = autoRotate && (size.w > size.h) != (area.width() >= area.height());
    const double dw = turned ? size.h : size.w, dh = turned ? size.w : size.h;
    double f = fit == 0 ? 1 : std::min(area.width() / dw, area.height() / dh);
    if (fit == 2)
        f = std::min(f, 1.0);
    QPointF at = whole.topLeft();
    if (fit != 0 || autoRotate) {
        const QRectF into = autoRotate && f == 1 ? whole : area;
        at = into.center() - QPointF(dw * f / 2, dh * f / 2);
    }
    p.translate(at);
    p.scale(f, f);
    if (turned)
        p.setTransform(topToTheLeft ? QTransform(0, -1, 1, 0, 0, size.w) : QTransform(0, 1, -1, 0, size.h, 0), true);
    p.drawImage(QRectF(0, 0, size.w, size.h), page);
    return sheet;
}

testsupport::GrayImage gray(const QImage &image) {
    return testsupport::GrayFromBgrx(image.constBits(), image.width(), image.height(),
                                     static_cast<int>(image.bytesPerLine()));
}

TEST(PrinterPage, PrintedPagesLandWhereTheFitModeAndAutoRotatePutThem) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "source.pdf", sourceFile());
    pdf::TSmartPDFLink link(dir / "source.pdf", "", true);
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &document = *link.Document();

    struct Case {
        int page, fit;
        bool autoRotate;
    };
    std::vector<Case> cases;
    for (int page = 0; page < 2; ++page)
        for (int fit = 0; fit < 3; ++fit)
            for (bool autoRotate : {false, true})
                cases.push_back({page, fit, autoRotate});

    // A4 with uneven margins, so the printable area's offsets count.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "printed.pdf").string()));
    printer.setResolution(150);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 20, 15, 5),
                             QPageLayout::Millimeter);
    ASSERT_TRUE(printer.setPageLayout(layout));
    {
        QPainter painter(&printer);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (i > 0)
                printer.newPage();
            std::string error;
            ASSERT_TRUE(pdf::PrintPage(document, *document.GetPageRef(cases[i].page + 1), printer, painter, cases[i].fit,
                                       cases[i].autoRotate, error))
                << error;
            EXPECT_EQ(error, "");
        }
    }

    constexpr int kDpi = 72;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        std::string error;
        const pdf::TPDFBitmap ours =
            document.RenderPageBitmap(*document.GetPageRef(c.page + 1), 150, {}, pdf::PicassoCanvasFactory(), error);
        ASSERT_FALSE(ours.Empty()) << error;
        const QImage page(ours.Bits(), ours.Width(), ours.Height(), ours.Stride(), QImage::Format_RGB32);
        const testsupport::GrayImage printed =
            testsupport::RenderWithMupdf(dir / "printed.pdf", static_cast<int>(i) + 1, kDpi, dir.path());
        ASSERT_FALSE(printed.empty()) << "mutool draw failed on page " << i + 1;
        const QSize pixels(printed.width, printed.height);
        const QImage expected = expectedSheet(page, kPages[c.page], layout, c.fit, c.autoRotate, pixels, kDpi);
        const double ssim = testsupport::Ssim(gray(expected), printed);
        EXPECT_GE(ssim, 0.95) << "page " << c.page + 1 << ", fit " << c.fit << ", auto-rotate " << c.autoRotate;
        // The check tells placements apart: the page as it is on the sheet, or turned the other
        // way, scores far lower wherever fitting or turning moved it.
        const double unplaced =
            testsupport::Ssim(gray(expectedSheet(page, kPages[c.page], layout, 0, false, pixels, kDpi)), printed);
        const double otherWay = testsupport::Ssim(
            gray(expectedSheet(page, kPages[c.page], layout, c.fit, c.autoRotate, pixels, kDpi, false)), printed);
        std::printf("page %d, fit %d, auto-rotate %d: SSIM %.3f (as it is %.3f, turned the other way %.3f)\n",
                    c.page + 1, c.fit, c.autoRotate, ssim, unplaced, otherWay);
        if (c.fit != 0 || c.autoRotate) {
            EXPECT_LT(unplaced, 0.9) << "page " << c.page + 1 << ", fit " << c.fit << ", auto-rotate " << c.autoRotate;
        }
        if (c.autoRotate && kPages[c.page].w > kPages[c.page].h) {
            EXPECT_LT(otherWay, 0.9) << "page " << c.page + 1 << ", fit " << c.fit;
        }
    }
}

// Layers for the screen and for paper: a left block only printed (off, turned on by the print
// event's automatic state) and a right block only seen (on, turned off by it). MuPDF renders the
// printed sheet.
TEST(PrinterPage, PrintedPagesShowThePrintLayers) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] "
                "/AS [<< /Event /Print /Category [/Print] /OCGs [5 0 R 6 0 R] >>] >> >> >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                "/Resources << /Properties << /Paper 5 0 R /Screen 6 0 R >> >> >>");
    b.stream(4, "", "/OC /Paper BDC 0 g 0 0 100 200 re f EMC /OC /Screen BDC 0 g 100 0 100 200 re f EMC");
    b.object(5, "<< /Type /OCG /Name (Paper) /Usage << /Print << /PrintState /ON >> >> >>");
    b.object(6, "<< /Type /OCG /Name (Screen) /Usage << /Print << /PrintState /OFF >> >> >>");
    b.finish(b.classicXref("/Size 7 /Root 1 0 R"));
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "layers.pdf", b.bytes());
    pdf::TSmartPDFLink link(dir / "layers.pdf", "", true);
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &document = *link.Document();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "printed.pdf").string()));
    printer.setResolution(72);
    ASSERT_TRUE(printer.setPageLayout(QPageLayout(QPageSize(QSizeF(200, 200), QPageSize::Point), QPageLayout::Portrait,
                                                  QMarginsF(0, 0, 0, 0), QPageLayout::Point)));
    {
        QPainter painter(&printer);
        std::string error;
        ASSERT_TRUE(pdf::PrintPage(document, *document.GetPageRef(1), printer, painter, 0, false, error)) << error;
    }
    std::string error;
    const pdf::TPDFBitmap shown = document.RenderPageBitmap(*document.GetPageRef(1), 72, {}, pdf::PicassoCanvasFactory(), error);
    ASSERT_FALSE(shown.Empty()) << error;
    const testsupport::GrayImage screen = testsupport::GrayFromBgrx(shown.Bits(), shown.Width(), shown.Height(), shown.Stride());
    const testsupport::GrayImage paper = testsupport::RenderWithMupdf(dir / "printed.pdf", 1, 72, dir.path());
    ASSERT_FALSE(paper.empty());
    // The middle of each block: printed left, seen right.
    EXPECT_LT(paper.at(50, 100), 64);
    EXPECT_GT(paper.at(150, 100), 192);
    EXPECT_GT(screen.at(50, 100), 192);
    EXPECT_LT(screen.at(150, 100), 64);
    // On screen the page looks as MuPDF draws it.
    const testsupport::GrayImage theirs = testsupport::RenderWithMupdf(dir / "layers.pdf", 1, 72, dir.path());
    ASSERT_FALSE(theirs.empty());
    EXPECT_GE(testsupport::Ssim(screen, theirs), 0.99);
}

}  // namespace
