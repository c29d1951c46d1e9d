#include "rendered_page.h"

#include <cmath>
#include <cstdlib>

#include <QPainter>

#include "support/test_support.h"

namespace scantest {

double RenderedPagePsnr(const std::filesystem::path &pdf, int page, const std::vector<TPlacedPicture> &pictures,
                        const std::filesystem::path &workDir)
{
    constexpr int kDpi = 48, kLayoutDpi = 96;
    const std::filesystem::path prefix = workDir / ("page-" + std::to_string(page));
    const std::string number = std::to_string(page);
    if (testsupport::runCommand("pdftoppm -r " + std::to_string(kDpi) + " -singlefile -f " + number + " -l " + number +
                                " '" + pdf.string() + "' '" + prefix.string() + "' > /dev/null 2>&1") != 0)
        return 0;
    const QImage rendered = QImage(QString::fromStdString(prefix.string() + ".ppm")).convertToFormat(QImage::Format_RGB32);
    // A4 at 48 dpi, within a pixel of rounding.
    if (rendered.isNull() || std::abs(rendered.width() - 397) > 1 || std::abs(rendered.height() - 561) > 1) return 0;
    QImage expected(rendered.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        // Scaled down by area first: a painter's bilinear sampling would alias the picture's edges.
        QPainter painter(&expected);
        for (const TPlacedPicture &p : pictures) {
            const QRect place(p.Place.topLeft() * kDpi / kLayoutDpi, p.Place.size() * kDpi / kLayoutDpi);
            painter.drawImage(place.topLeft(), p.Picture.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    // Compared by the means of 4 x 4 blocks: two renderers' resampling filters differ at every
    // sharp edge of a scan, a picture out of place differs everywhere.
    constexpr int kBlock = 4;
    double squares = 0;
    int samples = 0;
    for (int by = 0; by + kBlock <= rendered.height(); by += kBlock)
        for (int bx = 0; bx + kBlock <= rendered.width(); bx += kBlock)
            for (int shift : {0, 8, 16}) {
                int got = 0, want = 0;
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x) {
                        got += static_cast<int>(rendered.pixel(x, y) >> shift & 0xFF);
                        want += static_cast<int>(expected.pixel(x, y) >> shift & 0xFF);
                    }
                const double d = static_cast<double>(got - want) / (kBlock * kBlock);
                squares += d * d;
                ++samples;
            }
    const double mse = squares / samples;
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace scantest
