#include "platform/qt/clipboard_graphic.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

using platform::Dib;

// A graphic that keeps the clipboard's bitmap as it is and hands it (or another format) out.
class TPlainBitmap : public platform::TGraphic {
public:
    std::string ClassName() const override { return "TPlainBitmap"; }
    bool GetEmpty() const override { return bitmap.Empty(); }
    int GetWidth() const override { return bitmap.Width(); }
    int GetHeight() const override { return bitmap.Height(); }
    void LoadFromStream(platform::TStream &) override {}
    void SaveToStream(platform::TStream &) override {}
    void LoadFromClipboardFormat(int Format, const Dib *Data, platform::HPALETTE) override {
        ASSERT_EQ(Format, platform::CF_BITMAP);
        bitmap = *Data;
    }
    void SaveToClipboardFormat(int &Format, Dib &Data, platform::HPALETTE &Palette) const override {
        Format = format;
        Data = bitmap;
        Palette = nullptr;
    }

    Dib bitmap;
    int format = platform::CF_BITMAP;
};

// The test's class stands for the program's bitmap class while a test runs.
class ClipboardGraphic : public testing::Test {
protected:
    void SetUp() override {
        platform::RegisterClipboardFormat(platform::CF_BITMAP, "TPlainBitmap",
                                          [] { return std::make_unique<TPlainBitmap>(); });
    }
    void TearDown() override { platform::UnregisterGraphicClass("TPlainBitmap"); }

    static void SetClipboard(const QString &type, const QByteArray &bytes) {
        auto data = std::make_unique<QMimeData>();
        data->setData(type, bytes);
        QGuiApplication::clipboard()->setMimeData(data.release());
    }
};

Dib Sample(int format) {
    Dib dib;
    const std::vector<std::uint32_t> palette = {0xFFFFFF, 0x000000, 0x3366CC};
    dib.NewImage(5, 3, format, format == platform::dfPalette8 ? &palette : nullptr);
    for (int i = 0; i < 3; ++i)
        dib.SetPixel(i + 1, i, format == platform::dfBlackWhite ? 0xFFFFFF : 0x3366CC);
    return dib;
}

TEST_F(ClipboardGraphic, BitmapRoundTripsAsImageBmp) {
    for (const int format : {platform::dfBlackWhite, platform::dfPalette8, platform::dfTrueColor}) {
        TPlainBitmap copy;
        copy.bitmap = Sample(format);
        platform::SetClipboardGraphic(copy);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        const std::vector<std::uint8_t> file = platform::SaveBitmapFile(copy.bitmap);
        EXPECT_EQ(data->data("image/bmp"), QByteArray(reinterpret_cast<const char *>(file.data()),
                                                      static_cast<qsizetype>(file.size())))
            << format;
        const auto pasted = platform::GetClipboardGraphic();
        ASSERT_NE(pasted, nullptr);
        ASSERT_EQ(pasted->ClassName(), "TPlainBitmap");
        EXPECT_EQ(static_cast<TPlainBitmap &>(*pasted).bitmap, copy.bitmap) << format;
    }
}

TEST_F(ClipboardGraphic, OtherProgramsImagesAndEmptyOrForeignContent) {
    // An image another program offers in a type other than BMP arrives as true colour.
    QImage png(2, 2, QImage::Format_RGB32);
    png.fill(0xFF123456);
    png.setPixel(1, 0, 0xFFABCDEF);
    QGuiApplication::clipboard()->setImage(png);
    auto pasted = platform::GetClipboardGraphic();
    ASSERT_NE(pasted, nullptr);
    const Dib &bitmap = static_cast<TPlainBitmap &>(*pasted).bitmap;
    EXPECT_EQ(bitmap.Format(), platform::dfTrueColor);
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0x123456u);
    EXPECT_EQ(bitmap.GetPixel(1, 0), 0xABCDEFu);

    // A graphic that hands out another format leaves the clipboard as it was.
    TPlainBitmap foreign;
    foreign.bitmap = Sample(platform::dfTrueColor);
    foreign.format = 14;
    QGuiApplication::clipboard()->setText("text");
    platform::SetClipboardGraphic(foreign);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "text");
    EXPECT_EQ(platform::GetClipboardGraphic(), nullptr);

    // Without a class for bitmaps nothing is read.
    foreign.format = platform::CF_BITMAP;
    platform::SetClipboardGraphic(foreign);
    platform::UnregisterGraphicClass("TPlainBitmap");
    EXPECT_EQ(platform::GetClipboardGraphic(), nullptr);
}

// Other programs may leave bytes between the colour table and the pixels; the file header's
// offset says where the pixels start.
TEST_F(ClipboardGraphic, BmpWithGapBeforePixels) {
    for (const int format : {platform::dfPalette8, platform::dfTrueColor}) {
        const Dib sample = Sample(format);
        std::vector<std::uint8_t> file = platform::SaveBitmapFile(sample);
        const std::uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | file[13] << 24;
        file.insert(file.begin() + offset, 16, 0xEE);
        const std::uint32_t moved = offset + 16, size = static_cast<std::uint32_t>(file.size());
        for (int i = 0; i < 4; ++i) {
            file[10 + i] = static_cast<std::uint8_t>(moved >> (8 * i));
            file[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        SetClipboard("image/bmp", QByteArray(reinterpret_cast<const char *>(file.data()),
                                             static_cast<qsizetype>(file.size())));
        const auto pasted = platform::GetClipboardGraphic();
        ASSERT_NE(pasted, nullptr);
        const Dib &bitmap = static_cast<TPlainBitmap &>(*pasted).bitmap;
        ASSERT_EQ(bitmap.Width(), sample.Width());
        for (int y = 0; y < sample.Height(); ++y)
            for (int x = 0; x < sample.Width(); ++x)
                EXPECT_EQ(bitmap.GetPixel(x, y), sample.GetPixel(x, y)) << format << " " << x << "," << y;
    }
}

TEST_F(ClipboardGraphic, DamagedBmpRaises) {
    const std::vector<std::uint8_t> file = platform::SaveBitmapFile(Sample(platform::dfTrueColor));
    const QByteArray whole(reinterpret_cast<const char *>(file.data()), static_cast<qsizetype>(file.size()));
    const QByteArray cases[] = {QByteArray("BM"), QByteArray("XY") + whole.mid(2), whole.left(whole.size() - 4)};
    for (const QByteArray &bytes : cases) {
        SetClipboard("image/bmp", bytes);
        try {
            platform::GetClipboardGraphic();
            ADD_FAILURE() << bytes.size();
        } catch (const platform::EDibError &e) {
            EXPECT_STREQ(e.what(), "Invalid HDIB");
        }
    }
}

}  // namespace
