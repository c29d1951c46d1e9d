#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "pdf/picasso/fill_order.h"

namespace pdf {
namespace {

// The path filled anti-aliased on a white image.
QImage filled(const QPainterPath &path) {
    QImage image(220, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor(20, 40, 200));
    return image;
}

// Dotted rules of tiny rectangles closer than a pixel (so neighbours share pixels), some
// overlapping, and rings of curves: reordered, they fill the very same pixels under both rules.
TEST(FillOrderTest, ReorderedSubpathsFillTheSamePixels) {
    QPainterPath path;
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 300; ++i) {
            const double x = 5 + i * 0.7, y = 8 + row * 12 + (i % 7) * 0.13;
            path.moveTo(x, y);
            path.lineTo(x, y + 1.1);
            path.lineTo(x + (i % 5 == 0 ? 1.5 : 0.2), y + 1.1);
            path.lineTo(x + 0.2, y);
            path.closeSubpath();
        }
    for (int i = 0; i < 12; ++i) {
        path.addEllipse(QRectF(10 + i * 16, 40, 14, 12));
        path.addEllipse(QRectF(13 + i * 16, 43, 8, 6));
    }
    for (const Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill}) {
        path.setFillRule(rule);
        const QPainterPath ordered = RasterFillOrder(path);
        EXPECT_EQ(ordered.fillRule(), rule);
        EXPECT_EQ(ordered.elementCount(), path.elementCount());
        EXPECT_NE(ordered.elementAt(0).x, path.elementAt(0).x) << "not reordered";
        EXPECT_TRUE(filled(ordered) == filled(path)) << "rule " << rule;
    }
    // A path of few subpaths is handed back as it is.
    QPainterPath few;
    few.addRect(1, 1, 5, 5);
    few.addEllipse(QRectF(10, 10, 6, 6));
    EXPECT_TRUE(RasterFillOrder(few) == few);
}

}  // namespace
}  // namespace pdf
