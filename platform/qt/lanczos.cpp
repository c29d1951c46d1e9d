#include "platform/qt/lanczos.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace platform {

namespace {

constexpr double kLobes = 3.0;

double lanczos(double x)
{
    x = std::abs(x);
    if (x < 1e-9) return 1.0;
    if (x >= kLobes) return 0.0;
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// For each output position, the first source index and the normalised weights of its window.
struct Contributions {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;  // count[i] weights from offset i * span
    int span = 0;
};

Contributions contributions(int source, int target)
{
    Contributions c;
    const double scale = static_cast<double>(target) / source;
    const double support = scale < 1.0 ? kLobes / scale : kLobes;  // widen the filter when shrinking
    const double filterScale = scale < 1.0 ? scale : 1.0;
    c.span = static_cast<int>(std::ceil(support * 2)) + 1;
    c.first.resize(target);
    c.count.resize(target);
    c.weights.assign(static_cast<std::size_t>(target) * c.span, 0.0f);
    for (int i = 0; i < target; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        int lo = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
        int hi = std::min(source - 1, static_cast<int>(std::floor(centre + support)));
        hi = std::min(hi, lo + c.span - 1);
        double sum = 0;
        float *w = &c.weights[static_cast<std::size_t>(i) * c.span];
        for (int j = lo; j <= hi; ++j) {
            double v = lanczos((j - centre) * filterScale);
            w[j - lo] = static_cast<float>(v);
            sum += v;
        }
        if (sum != 0)
            for (int j = 0; j <= hi - lo; ++j) w[j] = static_cast<float>(w[j] / sum);
        c.first[i] = lo;
        c.count[i] = hi - lo + 1;
    }
    return c;
}

inline std::uint8_t clampByte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

QImage LanczosResample(const QImage &picture, QSize size)
{
    if (picture.isNull() || size.isEmpty()) return {};
    // An opaque picture (alpha bytes all 255) is read as it is and gives an opaque result: a page
    // needs no conversion pass on the way in or out.
    const bool opaque = picture.format() == QImage::Format_RGB32;
    const QImage src = opaque ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height(), tw = size.width(), th = size.height();
    if (sw == tw && sh == th) return src;

    // Horizontal pass into float rows, then the vertical pass into the result. The horizontal rows
    // live in a ring of as many rows as one vertical window holds: the windows move down
    // monotonically, so each source row is filtered once and a page needs no page-sized buffer.
    const Contributions cx = contributions(sw, tw);
    const Contributions cy = contributions(sh, th);
    const std::size_t rowFloats = static_cast<std::size_t>(tw) * 4;
    const int ringRows = std::max(1, cy.span);
    std::vector<float> ring(rowFloats * ringRows);
    std::vector<int> held(static_cast<std::size_t>(ringRows), -1);
    std::vector<float> line(static_cast<std::size_t>(sw) * 4);
    auto filteredRow = [&](int y) -> const float * {
        float *out = &ring[rowFloats * static_cast<std::size_t>(y % ringRows)];
        if (held[static_cast<std::size_t>(y % ringRows)] == y) return out;
        held[static_cast<std::size_t>(y % ringRows)] = y;
        // Each source row is turned into floats once, not once per tap that reads it.
        const auto *row = reinterpret_cast<const std::uint8_t *>(src.constScanLine(y));
        for (std::size_t i = 0; i < line.size(); ++i) line[i] = row[i];
        for (int x = 0; x < tw; ++x) {
            const float *w = &cx.weights[static_cast<std::size_t>(x) * cx.span];
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < cx.count[x]; ++k) {
                const float *px = &line[static_cast<std::size_t>(cx.first[x] + k) * 4];
                for (int ch = 0; ch < 4; ++ch) acc[ch] += w[k] * px[ch];
            }
            for (int ch = 0; ch < 4; ++ch) out[x * 4 + ch] = acc[ch];
        }
        return out;
    };
    QImage result(tw, th, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // Whole rows weighted and summed: contiguous runs the compiler vectorises.
    std::vector<float> acc(rowFloats);
    for (int y = 0; y < th; ++y) {
        auto *row = reinterpret_cast<std::uint8_t *>(result.scanLine(y));
        const float *w = &cy.weights[static_cast<std::size_t>(y) * cy.span];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int k = 0; k < cy.count[y]; ++k) {
            const float *px = filteredRow(cy.first[y] + k);
            const float wk = w[k];
            for (std::size_t i = 0; i < rowFloats; ++i) acc[i] += wk * px[i];
        }
        for (int x = 0; x < tw; ++x) {
            const float *sum = &acc[static_cast<std::size_t>(x) * 4];
            const std::uint8_t a = opaque ? 255 : clampByte(sum[3]);
            for (int ch = 0; ch < 3; ++ch) row[x * 4 + ch] = std::min(clampByte(sum[ch]), a);  // stay premultiplied
            row[x * 4 + 3] = a;
        }
    }
    return result;
}

}  // namespace platform
