#include "separator_pages.h"

#include <algorithm>
#include <random>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QFont>
#include <QPainter>
#include <QTransform>

#include "platform/dib.h"
#include "scan/scan_text.h"

namespace scan_test {

namespace {

QImage WhiteA4(int dpi)
{
    QImage page(dpi * 827 / 100, dpi * 1169 / 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    const int perMeter = static_cast<int>(dpi / 0.0254 + 0.5);
    page.setDotsPerMeterX(perMeter);
    page.setDotsPerMeterY(perMeter);
    return page;
}

void WriteLines(QPainter &painter, int dpi, int top, const std::vector<QString> &lines)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(dpi / 6);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = top;
    for (const QString &line : lines) {
        painter.drawText(dpi, y, line);
        y += dpi / 4;
    }
}

}  // namespace

QRect BlockPlace(int dpi, int number) { return {dpi + number * dpi / 2, dpi * 9, dpi / 3, dpi / 3}; }

QImage ContentPage(int dpi, int number)
{
    QImage page = WhiteA4(dpi);
    QPainter painter(&page);
    WriteLines(painter, dpi, dpi * 3 / 2,
               {QStringLiteral("Sehr geehrte Damen und Herren,"),
                QStringLiteral("anbei erhalten Sie die Unterlagen zu Vorgang %1.").arg(number),
                QStringLiteral("Die Lieferung erfolgt am Montag; bitte prüfen Sie die Ware."),
                QStringLiteral("Mit freundlichen Grüßen"), QStringLiteral("Ihre Verwaltung")});
    painter.fillRect(BlockPlace(dpi, number), Qt::black);
    return page;
}

QImage TextPage(int dpi, const std::vector<QString> &lines)
{
    QImage page = WhiteA4(dpi);
    QPainter painter(&page);
    WriteLines(painter, dpi, dpi, lines);
    return page;
}

QImage PatchSheet(int dpi, const std::string &pattern, bool lying)
{
    QImage page = WhiteA4(dpi);
    QPainter painter(&page);
    WriteLines(painter, dpi, dpi * 5, {QStringLiteral("Trennblatt")});
    const double narrow = 0.08 * dpi, wide = 0.2 * dpi, length = 2.5 * dpi;
    double along = 1.0 * dpi;
    for (const char bar : pattern) {
        const double width = bar == 'W' ? wide : narrow;
        const QRectF rect = lying ? QRectF(2.0 * dpi, along, length, width) : QRectF(along, 1.0 * dpi, width, length);
        painter.fillRect(rect, Qt::black);
        along += width + narrow;
    }
    return page;
}

QImage BarcodeSheet(int dpi, const std::string &text, const std::string &format)
{
    QImage page = WhiteA4(dpi);
    const ZXing::BarcodeFormat kind = ZXing::BarcodeFormatFromString(format);
    const ZXing::BitMatrix modules = ZXing::MultiFormatWriter(kind).setMargin(0).encode(text, 1, 1);
    const bool linear = modules.height() <= 1 || kind == ZXing::BarcodeFormat::Code128;
    // Modules of 0.01 inch for a linear code, 0.02 inch for a matrix code: what office printers print.
    const int module = std::max(1, linear ? dpi / 100 : dpi / 50);
    const int rows = linear ? dpi / 2 : module;
    QPainter painter(&page);
    for (int y = 0; y < modules.height(); ++y)
        for (int x = 0; x < modules.width(); ++x)
            if (modules.get(x, y))
                painter.fillRect(dpi + x * module, dpi + (linear ? 0 : y * module), module, rows, Qt::black);
    WriteLines(painter, dpi, dpi * 5, {QStringLiteral("Trennblatt"), QString::fromStdString(text)});
    return page;
}

QImage WithNoise(const QImage &page, const TScanNoise &noise, unsigned seed)
{
    QImage out = page;
    if (noise.TurnDegrees != 0) {
        QImage turned(page.size(), QImage::Format_RGB32);
        turned.fill(Qt::white);
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(page.width() / 2.0, page.height() / 2.0);
        painter.rotate(noise.TurnDegrees);
        painter.translate(-page.width() / 2.0, -page.height() / 2.0);
        painter.drawImage(0, 0, page);
        painter.end();
        turned.setDotsPerMeterX(page.dotsPerMeterX());
        turned.setDotsPerMeterY(page.dotsPerMeterY());
        out = turned;
    }
    // Gaussian values drawn once and picked by a xorshift generator: a page has millions of pixels.
    std::mt19937 random(seed);
    std::normal_distribution<double> grey(0, noise.Sigma > 0 ? noise.Sigma : 1);
    std::vector<int> gaussian(4096);
    for (int &g : gaussian) g = noise.Sigma > 0 ? static_cast<int>(grey(random)) : 0;
    std::uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const auto speckLimit = static_cast<std::uint32_t>(noise.Specks * 4294967295.0);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const std::uint32_t r = next();
            int v = qGray(row[x]) + gaussian[r & 4095];
            if (next() < speckLimit) v = (r & 0x80000000u) ? 0 : 255;
            v = std::clamp(v, 0, 255);
            row[x] = qRgb(v, v, v);
        }
    }
    return out;
}

std::vector<std::uint8_t> PackedPage(const QImage &page, int dpi)
{
    return platform::SavePackedDib(scan::ToScanDib(page, dpi));
}

}  // namespace scan_test
