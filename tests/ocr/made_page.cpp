/*
 * Makes pictures for the recognition tests: black text lines drawn on a white grey page,
 * conversion between QImage and the platform's Dib in both directions, rotation that leaves new
 * corners white, and a fixed list of German lines with umlauts and ß.
 */
#include "ocr/made_page.h"

#include <QFont>
#include <QPainter>
#include <QTransform>

namespace ocrtest {

QImage TextPage(const std::vector<std::string> &lines, int width, int height, int dpi)
{
    QImage page(width, height, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Serif"));
    // 12 pt in pixels at dpi, with integer division: at 200 dpi, 12 * 200 / 72 = 33.
    font.setPixelSize(12 * dpi / 72);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Lines are 1.5 font heights apart, 49 pixels at 200 dpi; the first baseline sits a quarter
    // inch plus one font height down, 50 + 33 = 83.
    const int step = font.pixelSize() * 3 / 2;
    int y = dpi / 4 + font.pixelSize();
    for (const std::string &line : lines) {
        painter.drawText(dpi / 4, y, QString::fromStdString(line));
        y += step;
    }
    return page;
}

platform::Dib ToDib(const QImage &image, int dpi)
{
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // Every non-grey format goes through RGB888 so the colour loop can rely on three bytes per
    // pixel.
    const QImage source = grey ? image : image.convertToFormat(QImage::Format_RGB888);
    platform::Dib dib;
    dib.NewImage(source.width(), source.height(), grey ? platform::dfGray8 : platform::dfTrueColor, nullptr, dpi, dpi);
    for (int y = 0; y < source.height(); ++y) {
        const uchar *in = source.constScanLine(y);
        std::uint8_t *out = dib.ScanLine(y);
        if (grey) {
            std::copy(in, in + source.width(), out);
        } else {
            for (int x = 0; x < source.width(); ++x) {
                // Writes each pixel's three bytes in reverse order, so the Dib receives blue,
                // green, red.
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        }
    }
    return dib;
}

QImage ToQImage(const platform::Dib &dib)
{
    QImage image(dib.Width(), dib.Height(), QImage::Format_RGB32);
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x) image.setPixel(x, y, 0xFF000000u | dib.GetPixel(x, y));
    return image;
}

QImage Turned(const QImage &image, double degrees)
{
    QImage white = image.convertToFormat(QImage::Format_RGB32);
    QImage turned = white.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    // The corners a transform brings in are black or transparent; scanners show paper there.
    QImage result(turned.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    QPainter(&result).drawImage(0, 0, turned);
    return result.convertToFormat(QImage::Format_Grayscale8);
}

const std::vector<std::string> &GermanLines()
{
    // A function-local static is built once, so the returned reference stays valid.
    static const std::vector<std::string> lines = {
        "Rechnung für Herrn Jürgen Müller",
        "Größe der Lieferung: zwölf Kisten",
        "Übergabe in der Schloßstraße neun",
        "Bitte überweisen Sie den Betrag",
        "innerhalb von vierzehn Tagen.",
    };
    return lines;
}

}  // namespace ocrtest
