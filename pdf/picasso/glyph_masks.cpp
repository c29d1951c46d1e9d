#include "pdf/picasso/glyph_masks.h"

#include <cmath>
#include <functional>


namespace pdf {

TGlyphMasks::~TGlyphMasks() {
    if (painter_)
        painter_->end();
}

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

TGlyphMasks::Mask *TGlyphMasks::Find(const Key &key) {
    const auto it = masks_.find(key);
    return it == masks_.end() ? nullptr : &it->second;
}

TGlyphMasks::Mask *TGlyphMasks::Add(Key key, const QPainterPath &outline, bool antiAlias) {
    Mask mask;
    const QRectF bounds = outline.controlPointRect();
    if (!outline.isEmpty() && bounds.isValid()) {
        const double left = std::floor(bounds.left()), top = std::floor(bounds.top());
        const double width = std::ceil(bounds.right()) - left + 1, height = std::ceil(bounds.bottom()) - top + 1;
        if (!(width <= kMaxSide && height <= kMaxSide))
            return nullptr;
        const int w = static_cast<int>(width), h = static_cast<int>(height);
        if (!painter_) {
            scratch_ = QImage(kMaxSide, kMaxSide, QImage::Format_Alpha8);
            painter_ = std::make_unique<QPainter>(&scratch_);
            painter_->setRenderHint(QPainter::Antialiasing, antiAlias);
        }
        painter_->resetTransform();
        painter_->setCompositionMode(QPainter::CompositionMode_Source);
        painter_->fillRect(0, 0, w, h, Qt::transparent);
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_->translate(-left, -top);
        painter_->fillPath(outline, Qt::black);
        mask.offset = QPoint(static_cast<int>(left), static_cast<int>(top));
        mask.coverage = scratch_.copy(0, 0, w, h);
    }
    // The coverage and its coloured copy (four bytes a pixel).
    const std::size_t bytes = static_cast<std::size_t>(mask.coverage.sizeInBytes()) * 5 + sizeof(Mask) + key.name.size();
    if (bytes_ + bytes > kMaxBytes) {
        masks_.clear();
        bytes_ = 0;
    }
    bytes_ += bytes;
    return &masks_.insert_or_assign(std::move(key), std::move(mask)).first->second;
}

}  // namespace pdf
