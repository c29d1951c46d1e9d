#include "scan/barcode_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QTransform>

namespace scan {

QImage Despeckled(const QImage &grey)
{
    QImage out = grey.copy();
    for (int y = 1; y + 1 < grey.height(); ++y) {
        const uchar *rows[3] = {grey.constScanLine(y - 1), grey.constScanLine(y), grey.constScanLine(y + 1)};
        uchar *row = out.scanLine(y);
        for (int x = 1; x + 1 < grey.width(); ++x) {
            int low = 255, high = 0;
            for (const uchar *r : rows)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (r == rows[1] && dx == 0) continue;
                    low = std::min<int>(low, r[x + dx]);
                    high = std::max<int>(high, r[x + dx]);
                }
            row[x] = static_cast<uchar>(std::clamp<int>(rows[1][x], low, high));
        }
    }
    return out;
}

namespace {

uchar Median3Of(uchar a, uchar b, uchar c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Row y of the 3 by 3 median (y not on the picture's edge) into out, its first and last pixel
// copied. Per column the three rows are sorted once (low, middle, high hold width values); the
// median of nine is then the median of the largest low, the median middle and the smallest high.
void MedianRow(const QImage &grey, int y, uchar *out, uchar *low, uchar *middle, uchar *high)
{
    const int width = grey.width();
    const uchar *above = grey.constScanLine(y - 1), *at = grey.constScanLine(y), *below = grey.constScanLine(y + 1);
    for (int x = 0; x < width; ++x) {
        low[x] = std::min(std::min(above[x], at[x]), below[x]);
        high[x] = std::max(std::max(above[x], at[x]), below[x]);
        middle[x] = Median3Of(above[x], at[x], below[x]);
    }
    out[0] = at[0];
    out[width - 1] = at[width - 1];
    for (int x = 1; x + 1 < width; ++x) {
        const uchar lows = std::max(std::max(low[x - 1], low[x]), low[x + 1]);
        const uchar highs = std::min(std::min(high[x - 1], high[x]), high[x + 1]);
        out[x] = Median3Of(lows, Median3Of(middle[x - 1], middle[x], middle[x + 1]), highs);
    }
}

}  // namespace

QImage Median3(const QImage &grey)
{
    QImage out = grey.copy();
    const auto width = static_cast<std::size_t>(grey.width());
    if (width < 3 || grey.height() < 3) return out;
    std::vector<uchar> low(width), middle(width), high(width);
    for (int y = 1; y + 1 < grey.height(); ++y) MedianRow(grey, y, out.scanLine(y), low.data(), middle.data(), high.data());
    return out;
}

double BackgroundNoise(const QImage &grey)
{
    const auto width = static_cast<std::size_t>(grey.width());
    if (width < 3 || grey.height() < 3) return 0;
    std::vector<uchar> median(width), low(width), middle(width), high(width);
    std::uint64_t sum = 0, count = 0;
    // Every fourth row tells the page's noise as well as all of them, at a quarter of the cost.
    for (int y = 1; y + 1 < grey.height(); y += 4) {
        MedianRow(grey, y, median.data(), low.data(), middle.data(), high.data());
        const uchar *at = grey.constScanLine(y);
        for (std::size_t x = 1; x + 1 < width; ++x)
            if (median[x] >= 128) {
                sum += static_cast<std::uint64_t>(std::abs(at[x] - median[x]));
                ++count;
            }
    }
    return count ? static_cast<double>(sum) / static_cast<double>(count) : 0;
}

QImage LinearCodeRows(const QImage &grey, bool lying)
{
    const QImage standing =
        lying ? grey.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_Grayscale8) : grey;
    constexpr int kStep = 4, kAlong = 8;
    const int width = standing.width(), height = standing.height() / kStep;
    QImage out(2 * width, std::max(height, 1), QImage::Format_Grayscale8);
    out.fill(255);
    std::vector<int> sums(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const int first = std::max(0, y * kStep + kStep / 2 - kAlong / 2);
        const int last = std::min(standing.height(), first + kAlong);
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = first; r < last; ++r) {
            const uchar *row = standing.constScanLine(r);
            for (int x = 0; x < width; ++x) sums[x] += row[x];
        }
        const int count = last - first;
        uchar *row = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int here = (sums[x] + count / 2) / count;
            const int next = x + 1 < width ? (sums[x + 1] + count / 2) / count : here;
            row[2 * x] = static_cast<uchar>(here);
            row[2 * x + 1] = static_cast<uchar>((here + next + 1) / 2);
        }
    }
    return out;
}

}  // namespace scan
