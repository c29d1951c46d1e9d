#include <gtest/gtest.h>

#include <QImage>

#include "pdf/images/png_writer.h"
#include "pdf/images/tiff_writer.h"

namespace pdf {
namespace {

TPDFBitmap sample() {
    TPDFBitmap b(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t *p = b.Row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 50);
            p[1] = static_cast<std::uint8_t>(y * 100);
            p[2] = 77;
        }
    return b;
}

void expectSamePixels(const QImage &img, const TPDFBitmap &b) {
    ASSERT_EQ(img.width(), b.Width());
    ASSERT_EQ(img.height(), b.Height());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const QRgb c = img.pixel(x, y);
            const std::uint8_t *p = b.Row(y) + x * 4;
            EXPECT_EQ(qRed(c), p[2]);
            EXPECT_EQ(qGreen(c), p[1]);
            EXPECT_EQ(qBlue(c), p[0]);
        }
}

TEST(ImageReadbackTest, QtReadsOurPNGWithAlpha) {
    const TPDFBitmap image = sample();
    TPDFBitmap mask(5, 3);
    mask.Fill(0, 0, 0);
    mask.Row(1)[2 * 4] = 90;
    TPNGWriter writer(image);
    writer.SetDPI(150);
    writer.SetAlphaMask(mask, false);
    std::string png;
    writer.SaveToStream(png);
    QImage img;
    ASSERT_TRUE(img.loadFromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG"));
    expectSamePixels(img.convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_EQ(qAlpha(img.pixel(2, 1)), 90);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(img.dotsPerMeterX(), 5906);
}

TEST(ImageReadbackTest, QtReadsOurTIFF) {
    const TPDFBitmap image = sample();
    std::string tiff;
    ASSERT_TRUE(SaveBitmapAsTIFF(image, tiff, TGDIPlusSettings{}));
    QImage img;
    ASSERT_TRUE(img.loadFromData(reinterpret_cast<const uchar *>(tiff.data()), static_cast<int>(tiff.size()), "TIFF"));
    expectSamePixels(img, image);
}

}  // namespace
}  // namespace pdf
