#include "platform/qt/clipboard_graphic.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <span>

#include "platform/dib_handle.h"

namespace platform {

namespace {

constexpr std::size_t kFileHeaderSize = 14;

std::uint32_t ReadLE(const std::uint8_t *bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Where the pixels of a packed DIB start when nothing lies between the colour table and them.
std::size_t PackedPixelOffset(const std::uint8_t *info) {
    const std::uint32_t headerSize = ReadLE(info, 4);
    if (headerSize < 40)
        return kFileHeaderSize + headerSize + (ReadLE(info + 10, 2) <= 8 ? 3u << ReadLE(info + 10, 2) : 0);
    const std::uint32_t bitCount = ReadLE(info + 14, 2);
    const std::uint32_t compression = ReadLE(info + 16, 4);
    const std::uint32_t used = ReadLE(info + 32, 4);
    const std::size_t colors = used ? used : bitCount <= 8 ? std::size_t{1} << bitCount : 0;
    const std::size_t masks = headerSize == 40 && compression == 3 ? 12 : 0;
    return kFileHeaderSize + headerSize + masks + colors * 4;
}

Dib BitmapFromImage(const QImage &image);

// The packed DIB behind the 14-byte file header. Other programs may leave a gap before the pixels
// (the file header's offset says where they start); Qt's reader honours it, the packed reader not.
Dib BitmapFromBmpFile(const QByteArray &file) {
    if (file.size() < static_cast<qsizetype>(kFileHeaderSize + 12) || !file.startsWith("BM"))
        throw EDibError("Invalid HDIB");
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(file.constData());
    const std::size_t size = static_cast<std::size_t>(file.size());
    const std::uint8_t *info = bytes + kFileHeaderSize;
    const bool headerWhole = size >= kFileHeaderSize + (ReadLE(info, 4) < 40 ? 12 : 40);
    if (headerWhole && ReadLE(bytes + 10, 4) != PackedPixelOffset(info)) {
        const QImage image = QImage::fromData(file, "BMP");
        if (image.isNull())
            throw EDibError("Invalid HDIB");
        return BitmapFromImage(image);
    }
    return LoadDibBlock(std::span(info, size - kFileHeaderSize));
}

Dib BitmapFromImage(const QImage &image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Dib bitmap;
    bitmap.NewImage(rgb.width(), rgb.height(), dfTrueColor);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            bitmap.SetPixel(x, y, line[x] & 0xFFFFFF);
    }
    return bitmap;
}

}  // namespace

void SetClipboardGraphic(const TGraphic &Graphic) {
    int format = 0;
    Dib bitmap;
    HPALETTE palette = nullptr;
    Graphic.SaveToClipboardFormat(format, bitmap, palette);
    if (format != CF_BITMAP)
        return;
    // The palette, when one is handed out, is the bitmap's own colour table in the BMP file.
    const std::vector<std::uint8_t> file = SaveBitmapFile(bitmap);
    auto data = std::make_unique<QMimeData>();
    data->setData(kBitmapMimeType,
                  QByteArray(reinterpret_cast<const char *>(file.data()), static_cast<qsizetype>(file.size())));
    QGuiApplication::clipboard()->setMimeData(data.release());
}

std::unique_ptr<TGraphic> GetClipboardGraphic() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !SupportsClipboardFormat(CF_BITMAP))
        return nullptr;
    Dib bitmap;
    if (data->hasFormat(kBitmapMimeType))
        bitmap = BitmapFromBmpFile(data->data(kBitmapMimeType));
    else if (const QImage image = qvariant_cast<QImage>(data->imageData()); !image.isNull())
        bitmap = BitmapFromImage(image);
    else
        return nullptr;
    std::unique_ptr<TGraphic> graphic = NewGraphicForClipboardFormat(CF_BITMAP);
    if (graphic)
        graphic->LoadFromClipboardFormat(CF_BITMAP, &bitmap, nullptr);
    return graphic;
}

}  // namespace platform
