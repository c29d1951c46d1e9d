#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>


#include "pdf/images/jpeg_codec.h"
#include "support/cmyk_jpeg.h"
#include "pdf/images/jpeg_image.h"

namespace pdf {
namespace {

// A 4 × 4 CMYK JPEG whose every stored value is v, with the APP14 colour-transform marker.
std::string cmykJpeg(std::uint8_t v) { return testsupport::CmykJpeg(4, 4, {{v, v, v, v}}, true, 100); }

TPDFBitmap gradient(int w, int h) {
    TPDFBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = b.Row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            p[2] = 128;
        }
    return b;
}

TEST(JPEGImageTest, CompressesOnceAndDecodesBack) {
    TPDFJPEGImage image;
    EXPECT_TRUE(image.GetEmpty());
    std::string nothing;
    image.SaveToStream(nothing);
    EXPECT_TRUE(nothing.empty());

    const TPDFBitmap source = gradient(64, 48);
    image.Assign(source);
    image.CompressionQuality = 75;
    std::string first, second;
    image.SaveToStream(first);
    image.SaveToStream(second);
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.substr(0, 2), "\xff\xd8");

    TPDFJPEGImage loaded;
    loaded.LoadFromStream(first);
    EXPECT_EQ(loaded.GetWidth(), 64);
    EXPECT_EQ(loaded.GetHeight(), 48);
    EXPECT_FALSE(loaded.GetGrayscale());
    const TPDFBitmap &decoded = loaded.DecodeToBitmap();
    ASSERT_EQ(decoded.Width(), 64);
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64 * 4; ++x)
            if (x % 4 != 3)
                worst = std::max(worst, std::abs(decoded.Row(y)[x] - source.Row(y)[x]));
    EXPECT_LE(worst, 12);
}

TEST(JPEGImageTest, GrayscaleCompressionIsReported) {
    TPDFJPEGImage image;
    image.Assign(gradient(16, 16));
    image.Grayscale = true;
    std::string bytes;
    image.SaveToStream(bytes);
    TPDFJPEGImage loaded;
    loaded.LoadFromStream(bytes);
    EXPECT_TRUE(loaded.GetGrayscale());
    const TPDFBitmap &b = loaded.DecodeToBitmap();
    EXPECT_EQ(b.Row(3)[0], b.Row(3)[2]);
}

TEST(JPEGImageTest, CMYKIsInvertedUnlessTakenAsStored) {
    TPDFJPEGImage image;
    image.LoadFromStream(cmykJpeg(0));
    const TPDFBitmap &inverted = image.DecodeToBitmap();
    ASSERT_FALSE(inverted.Empty());
    EXPECT_LE(inverted.Row(1)[1 * 4 + 2], 2) << "stored zeros inverted to full ink: black";
    image.DecodePlainCMYK();
    EXPECT_GE(image.DecodeToBitmap().Row(1)[1 * 4 + 2], 253) << "as stored: no ink, white";
}

TEST(JPEGImageTest, DamagedDataNeverCrashes) {
    const std::string good = [] {
        TPDFJPEGImage i;
        i.Assign(gradient(256, 256));
        std::string s;
        i.SaveToStream(s);
        return s;
    }();
    const std::string inputs[] = {"", "\xff\xd8", "not a jpeg at all", good.substr(0, good.size() * 4 / 5),
                                  good.substr(0, 200) + std::string(300, '\xff')};
    for (const std::string &bytes : inputs) {
        TPDFJPEGImage image;
        image.LoadFromStream(bytes);
        EXPECT_FALSE(image.GetEmpty());
        const TPDFBitmap &b = image.DecodeToBitmap();
        if (!b.Empty()) {
            EXPECT_EQ(b.Width(), 256);
        }
    }
    TJPEGPixels px;
    EXPECT_TRUE(DecodeJPEGSamples(good.substr(0, good.size() * 4 / 5), px));
    EXPECT_EQ(px.samples.size(), 256u * 256u * 3u);
}

// Progress hears of the rows as they are decoded; stopping it ends the decode without samples.
TEST(JPEGImageTest, ProgressStopsTheDecodeBetweenRows) {
    struct StopAfter : TPDFDecodeProgress {
        std::int64_t pixels = 0, allowed = 0;
        bool Advance(std::int64_t n) override {
            pixels += n;
            return pixels <= allowed;
        }
    };
    std::string jpeg;
    ASSERT_TRUE(jpegcodec::Encode(gradient(400, 240), 90, false, false, jpeg));
    TJPEGPixels px;
    StopAfter all;
    all.allowed = 400 * 240;
    ASSERT_TRUE(DecodeJPEGSamples(jpeg, px, true, 0, 0, &all));
    EXPECT_EQ(all.pixels, 400 * 240);
    StopAfter stopping;
    stopping.allowed = 400 * 16;
    EXPECT_FALSE(DecodeJPEGSamples(jpeg, px, true, 0, 0, &stopping));
    EXPECT_TRUE(px.samples.empty());
    EXPECT_LT(stopping.pixels, 400 * 240);
}

// Asked for a smaller size, a large picture is decoded at the smallest eighth, quarter or half
// that still covers it; the samples are the picture's, only fewer.
TEST(JPEGImageTest, DecodesLargePicturesAtTheSizeAskedFor) {
    std::string jpeg;
    ASSERT_TRUE(jpegcodec::Encode(gradient(400, 240), 90, false, false, jpeg));
    struct Case {
        int minWidth, minHeight, width, height;
    };
    for (const Case c : {Case{0, 0, 400, 240}, Case{50, 30, 50, 30}, Case{51, 30, 100, 60}, Case{90, 59, 100, 60},
                         Case{101, 10, 200, 120}, Case{201, 10, 400, 240}, Case{10, 500, 400, 240}}) {
        TJPEGPixels px;
        ASSERT_TRUE(DecodeJPEGSamples(jpeg, px, true, c.minWidth, c.minHeight));
        EXPECT_EQ(px.width, c.width) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(px.height, c.height) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(px.samples.size(), static_cast<std::size_t>(c.width) * c.height * 3);
    }
    // The blue ramp keeps its values at an eighth, at the left and at the right.
    TJPEGPixels whole, eighth;
    ASSERT_TRUE(DecodeJPEGSamples(jpeg, whole));
    ASSERT_TRUE(DecodeJPEGSamples(jpeg, eighth, true, 50, 30));
    EXPECT_NEAR(static_cast<unsigned char>(eighth.samples[(15 * 50 + 1) * 3 + 2]),
                static_cast<unsigned char>(whole.samples[(120 * 400 + 12) * 3 + 2]), 16);
    EXPECT_NEAR(static_cast<unsigned char>(eighth.samples[(15 * 50 + 48) * 3 + 2]),
                static_cast<unsigned char>(whole.samples[(120 * 400 + 388) * 3 + 2]), 16);
}

// A banded JPEG page can be given up halfway (the time limit, a failing band): the encoder that is
// dropped then must free what libjpeg's memory destination holds, once, whatever it has grown to.
TEST(JPEGImageTest, ARowEncoderDroppedBeforeItsLastRowFreesItsBuffer) {
    for (const int rows : {0, 8, 200}) {
        SCOPED_TRACE(rows);
        jpegcodec::TRowEncoder encoder;
        ASSERT_TRUE(encoder.Start(400, 400, 90, false, false));
        if (rows > 0) {
            // Noise compresses badly, so the output outgrows the destination's first 4 KB.
            TPDFBitmap band(400, rows);
            unsigned seed = 7;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < 400 * 4; ++x)
                    band.Row(y)[x] = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
            ASSERT_TRUE(encoder.WriteRows(band));
        }
    }
}

// The header tells the quality a picture was stored at, read back from its tables (grey and
// colour, the common encoder's whole scale), and none for a file whose tables are not read.
TEST(JPEGImageTest, HeaderTellsTheQualityItWasStoredAt) {
    for (const bool gray : {true, false}) {
        for (const int quality : {25, 30, 50, 60, 75, 90, 100}) {
            std::string jpeg;
            ASSERT_TRUE(jpegcodec::Encode(gradient(64, 48), quality, gray, false, jpeg));
            jpegcodec::TJPEGHeader header;
            ASSERT_TRUE(jpegcodec::ReadHeader(jpeg, header));
            EXPECT_NEAR(header.quality, quality, 1) << quality << (gray ? " gray" : " colour");
        }
    }
    jpegcodec::TJPEGHeader header;
    EXPECT_FALSE(jpegcodec::ReadHeader(std::string("\xFF\xD8\xFF\xD9", 4), header));
    EXPECT_EQ(header.quality, 0);
}

}  // namespace
}  // namespace pdf

