#include "scan/scan_dib.h"

#include <cstdint>

namespace scan {

platform::Dib ToScanDib(const QImage &page, int dpi)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    const int xDpi = page.dotsPerMeterX() > 0 ? static_cast<int>(page.dotsPerMeterX() * 0.0254 + 0.5) : dpi;
    const int yDpi = page.dotsPerMeterY() > 0 ? static_cast<int>(page.dotsPerMeterY() * 0.0254 + 0.5) : dpi;
    platform::Dib dib;
    dib.NewImage(rgb.width(), rgb.height(), platform::dfTrueColor, nullptr, xDpi, yDpi);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *in = rgb.constScanLine(y);
        std::uint8_t *out = dib.ScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return dib;
}

QImage FromScanDib(const platform::Dib &page)
{
    QImage image(page.Width(), page.Height(), QImage::Format_RGB32);
    for (int y = 0; y < page.Height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < page.Width(); ++x) out[x] = 0xFF000000u | page.GetPixel(x, y);
    }
    if (page.XDpi() > 0) image.setDotsPerMeterX(static_cast<int>(page.XDpi() / 0.0254 + 0.5));
    if (page.YDpi() > 0) image.setDotsPerMeterY(static_cast<int>(page.YDpi() / 0.0254 + 0.5));
    return image;
}

}  // namespace scan
