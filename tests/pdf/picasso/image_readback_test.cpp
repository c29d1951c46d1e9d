/*
 * Writes bitmaps with the engine's PNG and TIFF writers and reads the bytes back through Qt. It
 * checks that each pixel's red, green and blue survive exactly and, for PNG, that the alpha mask
 * and resolution come through. The pictures mix flat, ramped, gradient and noisy rows, with and
 * without an alpha mask.
 */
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
            // Byte 0 is blue, byte 1 green and byte 2 red. Alpha is left as constructed.
            p[0] = static_cast<std::uint8_t>(x * 50);
            p[1] = static_cast<std::uint8_t>(y * 100);
            p[2] = 77;
        }
    return b;
}

// Compares only red, green and blue. Callers check alpha on their own.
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
    // Only byte 0 of mask pixel (2,1) is set, and the read-back alpha there is expected to be 90,
    // so alpha is taken from that byte.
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
    // 150 DPI is 150 / 0.0254 ≈ 5905.5 dots per metre, which rounds to 5906.
    EXPECT_EQ(img.dotsPerMeterX(), 5906);
}

// A picture whose rows suit different filters: flat runs (None, Up), horizontal ramps (Sub),
// smooth two-way gradients (Average, Paeth) and noise.
TPDFBitmap mixedRows() {
    TPDFBitmap b(61, 40);
    std::uint32_t noise = 12345;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            std::uint8_t *p = b.Row(y) + x * 4;
            // Linear congruential step. The top 8 bits of the state give the noise value.
            noise = noise * 1103515245u + 12345u;
            // Bands of 8 rows: band 0 is flat, bands 1 to 3 ramp or blend, and band 4 (rows 32 to
            // 39) is noise.
            const int band = y / 8;
            const int v = band == 0 ? 200 : band == 1 ? x * 4 : band == 2 ? x * 2 + y * 3 : band == 3 ? (x * y) / 8
                                                                                           : int(noise >> 24);
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v + y);
            p[2] = static_cast<std::uint8_t>(255 - v);
        }
    return b;
}

TEST(ImageReadbackTest, QtReadsOurFilteredRowsExactly) {
    const TPDFBitmap image = mixedRows();
    for (const bool withAlpha : {false, true}) {
        TPNGWriter writer(image);
        const TPDFBitmap mask = mixedRows();
        if (withAlpha)
            writer.SetAlphaMask(mask, false);
        std::string png;
        writer.SaveToStream(png);
        QImage img;
        ASSERT_TRUE(img.loadFromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG"));
        expectSamePixels(img.convertToFormat(QImage::Format_ARGB32), image);
        if (withAlpha) {
            // The mask is the same picture, so the expected alpha at (5,9) is that pixel's blue
            // byte.
            EXPECT_EQ(qAlpha(img.pixel(5, 9)), mask.Row(9)[5 * 4]);
        }
    }
}

TEST(ImageReadbackTest, QtReadsOurTIFF) {
    const TPDFBitmap image = sample();
    std::string tiff;
    ASSERT_TRUE(SaveBitmapAsTIFF(image, tiff, TGDIPlusSettings{}));
    QImage img;
    ASSERT_TRUE(img.loadFromData(reinterpret_cast<const uchar *>(tiff.data()), static_cast<int>(tiff.size()), "TIFF"));
    // No conversion is needed first: QImage::pixel returns an RGB value whatever format Qt read.
    expectSamePixels(img, image);
}

}  // namespace
}  // namespace pdf
