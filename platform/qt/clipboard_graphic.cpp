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

// The packed DIB behind the 14-byte file header.
Dib BitmapFromBmpFile(const QByteArray &file) {
    if (file.size() < static_cast<qsizetype>(kFileHeaderSize) || !file.startsWith("BM"))
        throw EDibError("Invalid HDIB");
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(file.constData());
    return LoadDibBlock(std::span(bytes + kFileHeaderSize, static_cast<std::size_t>(file.size()) - kFileHeaderSize));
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
