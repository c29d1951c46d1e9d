#include "platform/qt/lanczos.h"

#include <gtest/gtest.h>

namespace {

// An opaque page stays opaque and keeps its colour; a translucent picture keeps its alpha and
// stays premultiplied (no colour above its alpha), whatever the ringing at its edges.
TEST(Lanczos, OpaqueAndTranslucentPictures)
{
    struct Case {
        const char *what;
        QImage::Format format;
        QRgb fill;
        QImage::Format resultFormat;
        int alpha;
    } cases[] = {
        {"opaque page", QImage::Format_RGB32, qRgb(200, 100, 50), QImage::Format_RGB32, 255},
        {"translucent", QImage::Format_ARGB32, qRgba(200, 100, 50, 128), QImage::Format_ARGB32_Premultiplied, 128},
    };
    for (const Case &c : cases) {
        QImage picture(300, 200, c.format);
        picture.fill(c.fill);
        for (int y = 80; y < 120; ++y)
            for (int x = 0; x < 300; ++x) picture.setPixel(x, y, c.format == QImage::Format_RGB32 ? qRgb(0, 0, 0) : qRgba(0, 0, 0, 255));
        const QImage small = platform::LanczosResample(picture, QSize(101, 67));
        ASSERT_EQ(small.size(), QSize(101, 67)) << c.what;
        EXPECT_EQ(small.format(), c.resultFormat) << c.what;
        const QRgb corner = small.convertToFormat(QImage::Format_ARGB32).pixel(5, 5);  // not premultiplied
        EXPECT_NEAR(qAlpha(corner), c.alpha, 1) << c.what;
        EXPECT_NEAR(qRed(corner), 200, 2) << c.what;
        EXPECT_NEAR(qGreen(corner), 100, 2) << c.what;
        EXPECT_EQ(qGray(small.pixel(50, 33)), 0) << c.what;  // inside the black band
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                const QRgb p = reinterpret_cast<const QRgb *>(small.constScanLine(y))[x];
                ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << c.what << " at " << x << "," << y;
            }
    }
}

}  // namespace
