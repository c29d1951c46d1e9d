#include "pdf/picasso/glyph_masks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>


namespace pdf {

namespace {

// Signed-area coverage of a glyph outline (non-zero winding), scan-converted on the calling thread:
// each edge adds the area it covers right of itself to an accumulation row, and a running sum
// along the row gives every pixel's coverage. Exact for straight edges; curves are flattened to
// within a fortieth of a pixel.
class TCoverageRaster {
public:
    TCoverageRaster(int width, int height)
        : width_(width), height_(height), stride_(width + 2), cells_(static_cast<std::size_t>(stride_) * height, 0.0f) {}

    void Line(double x0, double y0, double x1, double y1) {
        if (y0 == y1 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return;
        float dir = 1;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            dir = -1;
        }
        const double top = std::max(y0, 0.0), bottom = std::min(y1, static_cast<double>(height_));
        if (top >= bottom)
            return;
        const double dxdy = (x1 - x0) / (y1 - y0);
        double x = x0 + (top - y0) * dxdy;
        const double maxX = width_ + 0.999;
        for (int row = static_cast<int>(top); row < height_ && row < bottom; ++row) {
            const double dy = std::min(row + 1.0, bottom) - std::max(static_cast<double>(row), top);
            const double xNext = x + dxdy * dy;
            const float d = static_cast<float>(dy) * dir;
            // The edge stays inside the row's cells (clamped against rounding at the box).
            const double a = std::clamp(std::min(x, xNext), 0.0, maxX), b = std::clamp(std::max(x, xNext), 0.0, maxX);
            float *cell = &cells_[static_cast<std::size_t>(row) * stride_];
            const double aFloor = std::floor(a);
            const int ai = static_cast<int>(aFloor);
            const int bi = static_cast<int>(std::ceil(b));
            if (bi <= ai + 1) {
                // Within one pixel: split by the edge's mean position.
                const float xm = static_cast<float>(0.5 * (a + b) - aFloor);
                cell[ai] += d - d * xm;
                cell[ai + 1] += d * xm;
            } else {
                const double s = 1.0 / (b - a);
                const double af = a - aFloor;
                const double a0 = 0.5 * s * (1 - af) * (1 - af);
                const double bf = b - bi + 1;
                const double am = 0.5 * s * bf * bf;
                cell[ai] += static_cast<float>(d * a0);
                if (bi == ai + 2) {
                    cell[ai + 1] += static_cast<float>(d * (1 - a0 - am));
                } else {
                    const double a1 = s * (1.5 - af);
                    cell[ai + 1] += static_cast<float>(d * (a1 - a0));
                    for (int i = ai + 2; i < bi - 1; ++i)
                        cell[i] += static_cast<float>(d * s);
                    const double a2 = a1 + (bi - ai - 3) * s;
                    cell[bi - 1] += static_cast<float>(d * (1 - a2 - am));
                }
                cell[bi] += static_cast<float>(d * am);
            }
            x = xNext;
        }
    }

    void Cubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
        const QPointF dd1 = p0 - 2 * p1 + p2, dd2 = p1 - 2 * p2 + p3;
        const double dd = std::max(std::hypot(dd1.x(), dd1.y()), std::hypot(dd2.x(), dd2.y()));
        // The deviation of n chords is at most 3/4 dd / n^2: a fortieth of a pixel, so curved
        // edges lose no visible coverage to their chords.
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 30))), 1, 128);
        QPointF from = p0;
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const QPointF to = i == n ? p3 : u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
            Line(from.x(), from.y(), to.x(), to.y());
            from = to;
        }
    }

    // The coverage as an Alpha8 image; aliased, a pixel is inked from half coverage on.
    QImage Image(bool antiAlias) const {
        QImage image(width_, height_, QImage::Format_Alpha8);
        for (int y = 0; y < height_; ++y) {
            const float *cell = &cells_[static_cast<std::size_t>(y) * stride_];
            uchar *out = image.scanLine(y);
            float sum = 0;
            for (int x = 0; x < width_; ++x) {
                sum += cell[x];
                const float c = std::min(std::fabs(sum), 1.0f);
                out[x] = antiAlias ? static_cast<uchar>(c * 255 + 0.5f) : (c >= 0.5f ? 255 : 0);
            }
        }
        return image;
    }

private:
    int width_, height_, stride_;
    std::vector<float> cells_;
};

// Fills the outline (moved by shift) into a coverage image of the size.
QImage rasterize(const QPainterPath &outline, QPointF shift, int width, int height, bool antiAlias) {
    TCoverageRaster raster(width, height);
    QPointF start, current;
    bool open = false;
    const auto close = [&] {
        if (open)
            raster.Line(current.x(), current.y(), start.x(), start.y());
        open = false;
    };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        const QPointF p = QPointF(e.x, e.y) + shift;
        if (e.type == QPainterPath::MoveToElement) {
            close();
            start = current = p;
            open = true;
        } else if (e.type == QPainterPath::LineToElement) {
            raster.Line(current.x(), current.y(), p.x(), p.y());
            current = p;
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < outline.elementCount()) {
            const QPainterPath::Element c2 = outline.elementAt(i + 1), end = outline.elementAt(i + 2);
            const QPointF p2 = QPointF(c2.x, c2.y) + shift, p3 = QPointF(end.x, end.y) + shift;
            raster.Cubic(current, p, p2, p3);
            current = p3;
            i += 2;
        }
    }
    close();
    return raster.Image(antiAlias);
}

}  // namespace

TGlyphMasks::~TGlyphMasks() = default;

std::size_t TGlyphMasks::KeyHash::operator()(const Key &key) const {
    std::size_t h = std::hash<const void *>()(key.font);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(key.name));
    for (double v : {key.a, key.b, key.c, key.d})
        mix(std::hash<double>()(v));
    mix(static_cast<std::size_t>(key.stepX * TGlyphMasks::kSteps + key.stepY));
    return h;
}

QImage TGlyphMasks::Mask::Coloured(QRgb color) {
    if (coverage.isNull())
        return {};
    if (!colored_.isNull() && coloredFor_ == color)
        return colored_;
    colored_ = QImage(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    const int alpha = qAlpha(color);
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar *in = coverage.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(colored_.scanLine(y));
        for (int x = 0; x < coverage.width(); ++x)
            out[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), (in[x] * alpha + 127) / 255));
    }
    coloredFor_ = color;
    return colored_;
}

TGlyphMasks::Mask *TGlyphMasks::Find(const Key &key) { return masks_.Find(key); }

TGlyphMasks::Mask *TGlyphMasks::Add(Key key, const QPainterPath &outline, bool antiAlias) {
    const QRectF bounds = outline.controlPointRect();
    if (outline.isEmpty() || !bounds.isValid())
        return Keep(std::move(key), {}, {});
    const double left = std::floor(bounds.left()), top = std::floor(bounds.top());
    const double width = std::ceil(bounds.right()) - left + 1, height = std::ceil(bounds.bottom()) - top + 1;
    if (!(width <= kMaxSide && height <= kMaxSide))
        return nullptr;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // Scan-converted here rather than through a painter, whose raster engine pays for threads
    // and state on every small fill.
    return Keep(std::move(key), QPoint(static_cast<int>(left), static_cast<int>(top)),
                rasterize(outline, QPointF(-left, -top), w, h, antiAlias));
}

TGlyphMasks::Mask *TGlyphMasks::Keep(Key key, QPoint offset, QImage coverage) {
    Mask mask;
    mask.offset = offset;
    mask.coverage = std::move(coverage);
    // The coverage and its coloured copy (four bytes a pixel).
    const std::size_t bytes = static_cast<std::size_t>(mask.coverage.sizeInBytes()) * 5 + sizeof(Mask) + key.name.size();
    return &masks_.Insert(std::move(key), std::move(mask), bytes);
}

}  // namespace pdf
