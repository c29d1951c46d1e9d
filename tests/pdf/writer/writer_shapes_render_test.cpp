// The shapes as outside renderers draw them, against the same shapes drawn by QPainter.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <iostream>

#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "support/page_fidelity.h"
#include "writer_test_support.h"

namespace {

// GDI's angle of a radial point, counter-clockwise in degrees as seen on the page.
double radialAngle(double cx, double cy, double x, double y) { return std::atan2(-(y - cy), x - cx) * 180 / M_PI; }

// Gives the counter-clockwise sweep from one angle to the next, in (0, 360]: equal angles give a
// whole turn, and span(350, 10) is 20.
double span(double from, double to)
{
    double s = to - from;
    while (s <= 0) s += 360;
    return s;
}

TEST(WriterShapesRenderTest, MutoolDrawsTheShapesAsQPainterDoes)
{
    if (!testsupport::requireTools({"mutool"})) return;
    const testsupport::TempDir temp;
    const std::string file = (temp / "shapes.pdf").string();

    // A4 in points, matching the render at 72 dpi so that pixels line up.
    QImage reference(595, 842, QImage::Format_RGB32);
    reference.fill(Qt::white);
    QPainter painter(&reference);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);

    pdfwriter::TPDFWriterDocument doc;
    doc.SetFileName(file);
    doc.BeginDoc();
    pdfwriter::TPDFPage &page = *doc.CurrentPage();
    page.SetRGBFillColor(0, 0, 0);
    page.SetRGBStrokeColor(0, 0, 0);

    page.DevEllipse(40, 40, 260, 160);
    page.Fill();
    // DevEllipse takes corners; QRectF takes width and height, 220 by 120.
    painter.drawEllipse(QRectF(40, 40, 220, 120));

    page.DevCircle(420, 110, 70);
    page.Fill();
    painter.drawEllipse(QPointF(420, 110), 70, 70);

    page.DevRoundRect(40, 220, 300, 360, 60, 40);
    page.Fill();
    // DevRoundRect takes the corner ellipse's full size and QPainter its radii, so 60 and 40 halve
    // to 30 and 20.
    painter.drawRoundedRect(QRectF(40, 220, 260, 140), 30, 20);

    // A pie from the radial through (560, 290) counter-clockwise to the one through (340, 200).
    const double cx = 450, cy = 300;
    page.DevPie(340, 200, 560, 400, 560, 290, 340, 200);
    page.Fill();
    // Here start is about 5.2 degrees and end about 137.7, a sweep of about 132.5.
    const double start = radialAngle(cx, cy, 560, 290), end = radialAngle(cx, cy, 340, 200);
    // QPainter takes angles in sixteenths of a degree.
    painter.drawPie(QRectF(340.5, 200.5, 219, 199), static_cast<int>(std::lround(start * 16)),
                    static_cast<int>(std::lround(span(start, end) * 16)));

    page.DevRectangle(60, 450, 250, 520);
    page.Fill();
    painter.drawRect(QRectF(60, 450, 190, 70));

    // A stroked arc and a rotated rectangle.
    page.DevSetLineWidth(4);
    page.DevArc(320, 450, 540, 650, 540, 550, 430, 450);
    page.Stroke();
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const double a0 = radialAngle(430, 550, 540, 550), a1 = radialAngle(430, 550, 430, 450);
    painter.drawArc(QRectF(320.5, 450.5, 219, 199), static_cast<int>(std::lround(a0 * 16)),
                    static_cast<int>(std::lround(span(a0, a1) * 16)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // RotatedRectangle measures upward from the page bottom, so the corner at 800 from the top is
    // 42 from the bottom.
    page.RotatedRectangle(150, 842 - 800, 200, 80, 30);
    page.Fill();
    painter.translate(150, 800);
    // Qt's y axis points down, so the page's counter-clockwise 30 degrees is -30 here, and the
    // rectangle rises from the corner, from y -80 to 0.
    painter.rotate(-30);
    painter.drawRect(QRectF(0, -80, 200, 80));
    painter.end();
    doc.EndDoc();
    ASSERT_TRUE(writertest::QpdfCheck(file));

    // MuPDF renders page 1 at 72 dpi, one pixel per point.
    const testsupport::GrayImage mupdf = testsupport::RenderWithMupdf(file, 1, 72, temp.path());
    ASSERT_FALSE(mupdf.empty());
    const testsupport::GrayImage ours =
        testsupport::GrayFromBgrx(reference.constBits(), reference.width(), reference.height(),
                                  static_cast<int>(reference.bytesPerLine()));
    const double ssim = testsupport::Ssim(ours, mupdf);
    // Close images pass without being identical: the structural similarity must reach 0.98.
    EXPECT_GE(ssim, 0.98);
    std::cerr << "shapes SSIM mutool vs QPainter: " << ssim << "\n";
}

}  // namespace
