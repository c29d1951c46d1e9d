// Transparency on the QPainter canvas: layers for groups and blended drawing, and soft masks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "pdf/canvas/layer_memory.h"
#include "pdf/picasso/picasso.h"
#include "platform/scope_exit.h"
#include "platform/color.h"

namespace pdf {

namespace {

// The whole pixels of a device box, or an empty rectangle for one that is not finite.
QRect pixelRect(const double (&box)[4]) {
    // Only a NaN makes the box empty here; an infinite coordinate goes on to the clamp below and
    // lands on the ±2^24 limit.
    if (std::any_of(std::begin(box), std::end(box), [](double v) { return std::isnan(v); }))
        return {};
    // Edges are rounded outwards (floor for left and top, ceil for right and bottom), so a partly
    // covered pixel is taken whole. The clamp keeps the int cast in range.
    const auto edge = [](double v, bool up) {
        constexpr double kLimit = 1 << 24;
        v = std::clamp(up ? std::ceil(v) : std::floor(v), -kLimit, kLimit);
        return static_cast<int>(v);
    };
    // min and max accept corners in either order. For example, box {10.3, 5, 2.7, 8.9} gives left
    // 2, right 11, top 5 and bottom 9.
    const int left = edge(std::min(box[0], box[2]), false), right = edge(std::max(box[0], box[2]), true);
    const int top = edge(std::min(box[1], box[3]), false), bottom = edge(std::max(box[1], box[3]), true);
    if (right <= left || bottom <= top)
        return {};
    // QRect's bottom-right corner is inclusive, hence the -1. The example above becomes x 2..10
    // and y 5..8: 9 pixels wide and 4 tall.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Maps 0..1 to a byte with rounding and clamping. For example, 0.5 gives lround(127.5) = 128, and
// -0.2 gives 0.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

// A pixel of the surface under a layer, unpremultiplied: colour 0..1 and alpha 0..1.
void surfacePixel(const QImage &surface, int x, int y, double (&color)[3], double &alpha) {
    // Each pixel is read as one 32-bit word; the three cases below differ only in how alpha and
    // colour are taken from it.
    const QRgb p = reinterpret_cast<const QRgb *>(surface.constScanLine(y))[x];
    switch (surface.format()) {
    case QImage::Format_RGB32:
        alpha = 1;
        color[0] = qRed(p) / 255.0;
        color[1] = qGreen(p) / 255.0;
        color[2] = qBlue(p) / 255.0;
        return;
    // Premultiplied channels are divided by alpha. A pixel with alpha 128 and red 64 gives red
    // 0.5; alpha 0 gives black, fully transparent.
    case QImage::Format_ARGB32_Premultiplied: {
        const int a = qAlpha(p);
        alpha = a / 255.0;
        const double scale = a ? 1.0 / a : 0;
        color[0] = qRed(p) * scale;
        color[1] = qGreen(p) * scale;
        color[2] = qBlue(p) * scale;
        return;
    }
    // Any other format is read as straight, non-premultiplied ARGB.
    default:
        alpha = qAlpha(p) / 255.0;
        color[0] = qRed(p) / 255.0;
        color[1] = qGreen(p) / 255.0;
        color[2] = qBlue(p) / 255.0;
        return;
    }
}

}  // namespace

// The surface under the layer (its target, painter, origin, saved-state depth and knockout flag)
// moves into the layer. PopLayer restores it from there; until then the page's painter is owned by
// the layer.
void TPDFPicasso::PushLayer(std::unique_ptr<Layer> layer, bool clipped) {
    layer->target = target_;
    layer->painter = std::move(painter_);
    layer->origin = origin_;
    layer->stateDepth = stateDepth_;
    layer->knockout = knockout_;
    const QPainter &under = *layer->painter;
    // A clipped layer shrinks to the clip's bounding box, so pixels the clip hides are never
    // allocated.
    if (clipped && under.hasClipping())
        layer->rect &= under.clipBoundingRect().toAlignedRect();
    if (!layer->rect.isEmpty()) {
        // A backdrop layer starts as a copy of the surface under it; subtracting origin_ turns
        // device pixels into that surface's own. Other layers start as a fresh image.
        layer->image = layer->seesBackdrop
                           ? target_->copy(layer->rect.translated(-origin_)).convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           : QImage(layer->rect.size(), QImage::Format_ARGB32_Premultiplied);
        // An allocation that fails leaves a null image; the rectangle is emptied, so the layer
        // counts as covering no pixel.
        if (layer->image.isNull())
            layer->rect = QRect();
    }
    if (!layer->rect.isEmpty()) {
        // A luminosity mask starts opaque in its backdrop colour, so pixels no mark touches give
        // the backdrop's luminosity. Other fresh layers start transparent.
        if (!layer->seesBackdrop)
            layer->image.fill(layer->mask && layer->luminosity
                                  ? QColor(platform::GetRValue(layer->backdrop), platform::GetGValue(layer->backdrop),
                                           platform::GetBValue(layer->backdrop))
                                  : QColor(Qt::transparent));
        auto painter = std::make_unique<QPainter>();
        // If begin fails, painter_ stays empty because it was moved into the layer. Nothing is
        // drawn until PopLayer.
        if (painter->begin(&layer->image)) {
            const bool smooth = settings_.AntiAlias;
            painter->setRenderHint(QPainter::Antialiasing, smooth);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            // The layer's painter takes device pixels, as the page's does.
            painter->setTransform(QTransform::fromTranslate(-layer->rect.x(), -layer->rect.y()));
            // The clip path is given again as it stands. The new painter's translation maps the
            // same device pixels onto the layer.
            if (clipped && under.hasClipping())
                painter->setClipPath(under.clipPath());
            painter_ = std::move(painter);
        }
    }
    // Without a painter, target_ becomes null and Drawing() is false.
    target_ = painter_ ? &layer->image : nullptr;
    origin_ = layer->rect.topLeft();
    // Saved states count from zero inside the layer. Knockout stays off until the caller sets it
    // after the push, as BeginLayer does.
    stateDepth_ = 0;
    knockout_ = false;
    layers_.push_back(std::move(layer));
}

// Undoes PushLayer: EndPainter closes the layer's painter, then the surface's painter, target,
// origin, state depth and knockout flag come back.
std::unique_ptr<TPDFPicasso::Layer> TPDFPicasso::PopLayer() {
    std::unique_ptr<Layer> layer = std::move(layers_.back());
    layers_.pop_back();
    EndPainter();
    painter_ = std::move(layer->painter);
    target_ = layer->target;
    origin_ = layer->origin;
    stateDepth_ = layer->stateDepth;
    knockout_ = layer->knockout;
    // A path begun inside the layer is dropped, so the next paint on the surface starts from an
    // empty path.
    path_ = QPainterPath();
    hasPath_ = false;
    figureOpen_ = false;
    return layer;
}

// A layer on the page takes the page's rectangle, not the band's: cut at a band's edge it would be
// drawn at another offset, and its edges come out a level apart. (Only its rows in the band reach
// the bitmap; a backdrop copied from the band has nothing outside them.)
QRect TPDFPicasso::LayerRect(const double (&box)[4]) const {
    // Inside a layer, the bound is the parent layer's own pixels: its origin and size in device
    // pixels.
    return pixelRect(box) & (layers_.empty() ? page_ : QRect(origin_, target_->size()));
}

// A budget set through SetLayerBytes wins. Otherwise the budget is the larger of 128 MiB and two
// page-sized 32-bit images. Example: 2550×3300 pixels is 33,660,000 bytes per image, 67,320,000
// for two, so 134,217,728 applies.
std::size_t TPDFPicasso::LayerBudget() const {
    if (layerBytes_ > 0)
        return layerBytes_;
    const std::size_t pageBytes = static_cast<std::size_t>(page_.width()) * static_cast<std::size_t>(page_.height()) * 4;
    return std::max(kLayerBytes, 2 * pageBytes);
}

std::size_t TPDFPicasso::HeldLayerBytes() const {
    // Counts the images of open layers, their shape and initial copies, and the kept shape, plus
    // one byte per mask value. The page bitmap itself is not counted.
    const auto bytes = [](const QImage &image) { return image.isNull() ? std::size_t{0} : static_cast<std::size_t>(image.sizeInBytes()); };
    std::size_t held = bytes(keptShape_);
    for (const std::unique_ptr<Layer> &layer : layers_)
        held += bytes(layer->image) + bytes(layer->shape) + bytes(layer->initial);
    for (const auto &[id, mask] : masks_)
        held += mask.values.size();
    return held;
}

void TPDFPicasso::ShareLayerMemory(std::shared_ptr<TPDFLayerMemory> memory) {
    // Holdings are first reported to the old memory, and the hold is given back if still taken.
    // Only then does the new memory get its first report.
    LayersChanged();
    if (layerMemory_ && holdingLayers_)
        layerMemory_->Give(this);
    holdingLayers_ = false;
    layerMemory_ = std::move(memory);
    LayersChanged();
}

void TPDFPicasso::LayersChanged() {
    if (!layerMemory_)
        return;
    // Every change is reported with the current byte count. The hold taken in LayerFits is given
    // back only once no layer, mask or kept shape remains.
    layerMemory_->Note(this, HeldLayerBytes());
    if (holdingLayers_ && layers_.empty() && masks_.empty() && keptShape_.isNull()) {
        holdingLayers_ = false;
        layerMemory_->Give(this);
    }
}

bool TPDFPicasso::LayerFits(const QRect &rect, int copies) {
    // The first layer wanted takes the shared memory. The hold lasts until LayersChanged finds
    // nothing held.
    if (layerMemory_ && !holdingLayers_) {
        layerMemory_->Take(this);
        holdingLayers_ = true;
    }
    // Four bytes per pixel per copy; an empty rectangle asks for nothing. Example: 1000×500 pixels
    // with 2 copies asks for 4,000,000 bytes.
    const std::size_t wanted = rect.isEmpty() ? 0
                                              : static_cast<std::size_t>(rect.width()) *
                                                    static_cast<std::size_t>(rect.height()) * 4 *
                                                    static_cast<std::size_t>(copies);
    if (HeldLayerBytes() + wanted <= LayerBudget())
        return true;
    // The refusal is noted for LayersCapped(); the caller then draws the content on the current
    // surface.
    layersCapped_ = true;
    return false;
}

bool TPDFPicasso::BeginLayer(const double (&box)[4], bool knockout) {
    const platform::ScopeExit changed([this] { LayersChanged(); });
    // Refused in plain mode, without a painter, or with kMaxLayers layers already open.
    if (mode_ != TMode::GDIPlus || !painter_ || layers_.size() >= kMaxLayers)
        return false;
    auto layer = std::make_unique<Layer>();
    layer->rect = LayerRect(box);
    if (painter_->hasClipping())
        layer->rect &= painter_->clipBoundingRect().toAlignedRect();
    if (!LayerFits(layer->rect, 1))
        return false;
    PushLayer(std::move(layer), true);
    // Set after PushLayer cleared it, and only if the layer's painter began. It affects marks
    // drawn inside the new layer.
    knockout_ = painter_ && knockout;
    return true;
}

bool TPDFPicasso::BeginBackdropLayer(const double (&box)[4], bool knockout) {
    const platform::ScopeExit changed([this] { LayersChanged(); });
    // target_ is checked too, because the backdrop copy is read from it.
    if (mode_ != TMode::GDIPlus || !painter_ || !target_ || layers_.size() >= kMaxLayers)
        return false;
    auto layer = std::make_unique<Layer>();
    layer->rect = LayerRect(box);
    if (painter_->hasClipping())
        layer->rect &= painter_->clipBoundingRect().toAlignedRect();
    // A knockout layer keeps the surface it began with beside it.
    if (!LayerFits(layer->rect, knockout ? 2 : 1)) {
        // A refused backdrop layer also drops the shape kept for it, so no later layer takes that
        // shape.
        keptShape_ = QImage();
        return false;
    }
    layer->seesBackdrop = true;
    PushLayer(std::move(layer), true);
    // The kept shape is taken only when its rectangle equals this layer's. Otherwise it is
    // dropped, and EndLayer then mixes over the backdrop.
    if (!keptShape_.isNull() && keptShapeRect_ == layers_.back()->rect)
        layers_.back()->shape = std::move(keptShape_);
    keptShape_ = QImage();
    if (painter_ && knockout) {
        // A knockout layer keeps its starting pixels. If that copy comes out null, knockout stays
        // off.
        layers_.back()->initial = layers_.back()->image.copy();
        knockout_ = !layers_.back()->initial.isNull();
    }
    return true;
}

bool TPDFPicasso::BeginKnockoutMark(const QRectF &bounds) {
    // Refused outside a knockout layer, and while a mark is already in progress (knockedPainter_
    // set), so marks do not nest.
    if (!knockout_ || layers_.empty() || !painter_ || knockedPainter_)
        return false;
    const Layer &layer = *layers_.back();
    // A pixel more each way for the smoothed edge.
    QRect area = layer.rect;
    // Bounds that are invalid or not finite leave the area as the whole layer rectangle.
    if (bounds.isValid() && std::isfinite(bounds.left()) && std::isfinite(bounds.top()) && std::isfinite(bounds.right()) &&
        std::isfinite(bounds.bottom())) {
        const double b[4] = {bounds.left() - 1, bounds.top() - 1, bounds.right() + 1, bounds.bottom() + 1};
        area &= pixelRect(b);
    }
    if (painter_->hasClipping())
        area &= painter_->clipBoundingRect().toAlignedRect();
    knockScratch_ = area.isEmpty() ? QImage() : QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    auto painter = std::make_unique<QPainter>();
    if (knockScratch_.isNull()) {
        // Nothing of the mark can show: it is drawn on a pixel that is thrown away.
        knockScratch_ = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        area = QRect();
    }
    knockScratch_.fill(Qt::transparent);
    // If the scratch painter cannot begin, false is returned and painter_ is left as it was.
    if (!painter->begin(&knockScratch_))
        return false;
    // The scratch painter copies the layer painter's hints, opacity and clip, so the mark comes
    // out as it would on the layer.
    painter->setRenderHints(painter_->renderHints());
    painter->setOpacity(painter_->opacity());
    painter->setTransform(QTransform::fromTranslate(-area.x(), -area.y()));
    if (painter_->hasClipping())
        painter->setClipPath(painter_->clipPath());
    knockArea_ = area;
    // The layer's painter is parked in knockedPainter_ and painter_ now draws on the scratch. The
    // ordinary paint code therefore lays the mark there unchanged.
    knockedPainter_ = std::exchange(painter_, std::move(painter));
    return true;
}

void TPDFPicasso::EndKnockoutMark(double alpha) {
    if (!knockedPainter_)
        return;
    // The layer's painter comes back before any early return, so drawing goes on on the layer.
    painter_->end();
    painter_ = std::move(knockedPainter_);
    const QImage scratch = std::exchange(knockScratch_, QImage());
    Layer &layer = *layers_.back();
    if (knockArea_.isEmpty() || layer.image.isNull())
        return;
    // The mark alone covers t (premultiplied, alpha ta) = its shape s times its alpha a. Composited
    // with the first surface b it gives t + (1 - ta) * b there; under its shape that replaces
    // what the layer holds, d: s * (t + (1 - ta) * b) + (1 - s) * d = t + (s - ta) * b + (1 - s) * d.
    const double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    // The scratch's offset inside the layer image.
    const QPoint at = knockArea_.topLeft() - layer.rect.topLeft();
    const bool hasInitial = !layer.initial.isNull();
    // The layer's own painter is still at work on it: the pixels are mixed on a copy laid back.
    QImage mixed = layer.image.copy(QRect(at, knockArea_.size()));
    for (int y = 0; y < knockArea_.height(); ++y) {
        const auto *mark = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
        auto *row = reinterpret_cast<QRgb *>(mixed.scanLine(y));
        const QRgb *first = hasInitial ? reinterpret_cast<const QRgb *>(layer.initial.constScanLine(at.y() + y)) + at.x() : nullptr;
        for (int x = 0; x < knockArea_.width(); ++x) {
            const QRgb t = mark[x];
            const int ta = qAlpha(t);
            if (ta == 0)
                continue;
            // The shape is the coverage over the mark's alpha. For example, a = 0.5 and ta = 64
            // give s = 128, a half-covered pixel. With a = 0 the shape is taken as full.
            const int s = a > 0 ? std::min(255, static_cast<int>(std::lround(ta / a))) : 255;
            const QRgb d = row[x], b = first ? first[x] : 0;
            const auto mix = [s, ta](int tv, int bv, int dv) {
                return std::clamp(tv + ((s - ta) * bv + (255 - s) * dv + 127) / 255, 0, 255);
            };
            // Example: s = 255, ta = 128, b opaque and d transparent give outA = 128 + 127 = 255,
            // so the first surface shows through the rest.
            const int outA = mix(ta, qAlpha(b), qAlpha(d));
            // Each channel is capped at the alpha to keep the pixel valid premultiplied.
            const auto channel = [&](int tv, int bv, int dv) { return std::min(mix(tv, bv, dv), outA); };
            row[x] = qRgba(channel(qRed(t), qRed(b), qRed(d)), channel(qGreen(t), qGreen(b), qGreen(d)),
                           channel(qBlue(t), qBlue(b), qBlue(d)), outA);
        }
    }
    // The mixed copy already holds the final pixels. It is laid with Source mode, no clip and full
    // opacity; save and restore keep the painter's own settings.
    painter_->save();
    painter_->setClipping(false);
    painter_->setOpacity(1);
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->drawImage(knockArea_.topLeft(), mixed);
    painter_->restore();
}

bool TPDFPicasso::BlendBackdrop(int x, int y, double (&color)[3], double &alpha) const {
    // Outside a knockout layer, the backdrop is the current target, read through origin_. Inside
    // one, it is the layer's initial copy, so earlier marks in the group are not blended with.
    if (!knockout_ || layers_.empty()) {
        if (!QRect(origin_, target_->size()).contains(x, y))
            return false;
        surfacePixel(*target_, x - origin_.x(), y - origin_.y(), color, alpha);
        return true;
    }
    const Layer &layer = *layers_.back();
    if (layer.initial.isNull() || !layer.rect.contains(x, y))
        return false;
    surfacePixel(layer.initial, x - layer.rect.x(), y - layer.rect.y(), color, alpha);
    return true;
}

bool TPDFPicasso::KeepLayerShape() {
    const platform::ScopeExit changed([this] { LayersChanged(); });
    // Pops the top group layer without compositing it. The group drawn alone becomes the shape
    // that the next BeginBackdropLayer over the same rectangle takes.
    keptShape_ = QImage();
    if (layers_.empty() || layers_.back()->mask)
        return false;
    std::unique_ptr<Layer> layer = PopLayer();
    keptShape_ = std::move(layer->image);
    keptShapeRect_ = layer->rect;
    return !keptShape_.isNull();
}

void TPDFPicasso::EndLayer(const TPDFLayerComposite &composite) {
    const platform::ScopeExit changed([this] { LayersChanged(); });
    // Mask layers are left for EndMaskLayer.
    if (layers_.empty() || layers_.back()->mask)
        return;
    std::unique_ptr<Layer> layer = PopLayer();
    // A layer with no pixels, or with no painter under it, is popped and discarded.
    if (layer->image.isNull() || !painter_)
        return;
    // A backdrop layer with a kept shape and a non-Normal blend is turned into the group alone and
    // then blended. Any other backdrop layer is mixed over its backdrop. An isolated layer is
    // composited directly.
    if (layer->seesBackdrop && !layer->shape.isNull() && composite.blend != TPDFBlendMode::Normal) {
        TakeOutBackdrop(*layer);
        Composite(*layer, composite);
    } else if (layer->seesBackdrop) {
        CompositeOverBackdrop(*layer, composite);
    } else {
        Composite(*layer, composite);
    }
}

int TPDFPicasso::MaskValue(const Mask *mask, int x, int y) {
    if (!mask)
        return 255;
    const QPoint at(x, y);
    // Row-major index. With rect at (10, 20) and width 100, pixel (15, 22) is value 205. Outside
    // the rectangle the single outside value applies.
    return mask->rect.contains(at)
               ? mask->values[static_cast<std::size_t>(at.y() - mask->rect.y()) * mask->rect.width() + (at.x() - mask->rect.x())]
               : mask->outside;
}

// The group's marks were drawn over a copy of the backdrop B, giving N; alone they cover alpha g.
// The group's own colour, premultiplied, is what N holds beyond the backdrop left showing through
// it: N - (1 - g) * B, at alpha g.
void TPDFPicasso::TakeOutBackdrop(Layer &layer) {
    QImage &image = layer.image;
    // Read from target_ after PopLayer restored it, which is the surface the layer was copied
    // from.
    const QImage under = target_->copy(layer.rect.translated(-origin_)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const auto *back = reinterpret_cast<const QRgb *>(under.constScanLine(y));
        const auto *shape = reinterpret_cast<const QRgb *>(layer.shape.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = qAlpha(shape[x]);
            const QRgb n = row[x], b = back[x];
            // With g = 255, N stays as it is; with g = 0 the pixel becomes transparent black. In
            // between, the backdrop's share is subtracted and the result capped at g.
            const auto own = [g](int nv, int bv) { return std::clamp(nv - ((255 - g) * bv + 127) / 255, 0, g); };
            row[x] = qRgba(own(qRed(n), qRed(b)), own(qGreen(n), qGreen(b)), own(qBlue(n), qBlue(b)), g);
        }
    }
}

// The group's marks were drawn over a copy of the backdrop B, giving N. Taking the backdrop's own
// share out again and laying the group over B at alpha times mask f comes to f * N + (1 - f) * B
// for every premultiplied channel, whatever each pixel of the group covered.
void TPDFPicasso::CompositeOverBackdrop(Layer &layer, const TPDFLayerComposite &composite) {
    // A non-finite alpha counts as 1.
    const double alpha = std::isfinite(composite.alpha) ? std::clamp(composite.alpha, 0.0, 1.0) : 1.0;
    const auto found = composite.mask ? masks_.find(composite.mask) : masks_.end();
    const Mask *mask = found != masks_.end() ? &found->second : nullptr;
    QImage &image = layer.image;
    const QRect &rect = layer.rect;
    const int scale = static_cast<int>(std::lround(alpha * 255));
    // With no mask and full alpha, the pixel loop is skipped and the layer replaces the surface as
    // drawn.
    if (mask || scale < 255) {
        const QImage under = target_->copy(rect.translated(-origin_)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            const auto *back = reinterpret_cast<const QRgb *>(under.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Example: alpha 0.5 gives scale 128; with mask value 255, f = (128·255 + 127) /
                // 255 = 128.
                const int f = mask ? (scale * MaskValue(mask, rect.x() + x, rect.y() + y) + 127) / 255 : scale;
                const QRgb n = row[x], b = back[x];
                // Skipped where the mix would give n anyway.
                if (f == 255 || n == b)
                    continue;
                // Example: f = 128, n = 200, b = 0 gives (25600 + 127) / 255 = 100.
                const auto mix = [f](int nv, int bv) { return (nv * f + bv * (255 - f) + 127) / 255; };
                row[x] = qRgba(mix(qRed(n), qRed(b)), mix(qGreen(n), qGreen(b)), mix(qBlue(n), qBlue(b)),
                               mix(qAlpha(n), qAlpha(b)));
            }
        }
    }
    // The layer holds the backdrop too: it replaces the surface under it.
    const QPainter::CompositionMode kept = painter_->compositionMode();
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->drawImage(rect.topLeft(), image);
    painter_->setCompositionMode(kept);
}

void TPDFPicasso::Composite(Layer &layer, const TPDFLayerComposite &composite) {
    const double alpha = std::isfinite(composite.alpha) ? std::clamp(composite.alpha, 0.0, 1.0) : 1.0;
    const auto found = composite.mask ? masks_.find(composite.mask) : masks_.end();
    const Mask *mask = found != masks_.end() ? &found->second : nullptr;
    const bool blends = composite.blend != TPDFBlendMode::Normal;
    QImage &image = layer.image;
    const QRect &rect = layer.rect;
    if (mask || alpha < 1 || blends) {
        const int scale = static_cast<int>(std::lround(alpha * 255));
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            const int deviceY = rect.y() + y;
            for (int x = 0; x < image.width(); ++x) {
                QRgb p = row[x];
                // Transparent pixels add nothing under any alpha, mask or mode.
                if (qAlpha(p) == 0)
                    continue;
                int factor = scale;
                if (mask)
                    factor = (factor * MaskValue(mask, rect.x() + x, deviceY) + 127) / 255;
                if (factor != 255) {
                    const auto times = [factor](int v) { return (v * factor + 127) / 255; };
                    p = qRgba(times(qRed(p)), times(qGreen(p)), times(qBlue(p)), times(qAlpha(p)));
                }
                double cb[3], ab;
                // Blending happens only where there is backdrop. Elsewhere the scaled source
                // stays, as over transparency.
                if (blends && qAlpha(p) != 0 && BlendBackdrop(rect.x() + x, deviceY, cb, ab)) {
                    // The colour the mode makes of source and backdrop, weighed by how much backdrop there is.
                    const double a = qAlpha(p) / 255.0;
                    // Colour taken out of premultiplied form for the blend function.
                    const double cs[3] = {qRed(p) / 255.0 / a, qGreen(p) / 255.0 / a, qBlue(p) / 255.0 / a};
                    double mixed[3];
                    BlendColor(composite.blend, cb, cs, mixed);
                    // Result a·((1 − ab)·cs + ab·B(cb, cs)), with alpha kept. With ab = 0 it is
                    // the source colour; with ab = 1 it is the blended colour.
                    p = qRgba(toByte(a * ((1 - ab) * std::min(cs[0], 1.0) + ab * mixed[0])),
                              toByte(a * ((1 - ab) * std::min(cs[1], 1.0) + ab * mixed[1])),
                              toByte(a * ((1 - ab) * std::min(cs[2], 1.0) + ab * mixed[2])), qAlpha(p));
                }
                row[x] = p;
            }
        }
    }
    // A layer is laid over its surface as one; inside a knockout layer it is one mark there.
    const bool knocks = knockout_ && BeginKnockoutMark(QRectF(rect));
    painter_->drawImage(rect.topLeft(), image);
    if (knocks)
        EndKnockoutMark(layer.markAlpha > 0 ? alpha * std::min(layer.markAlpha, 1.0) : 1.0);
}

bool TPDFPicasso::BeginMaskLayer(const double (&box)[4], bool luminosity, platform::TColor backdrop) {
    const platform::ScopeExit changed([this] { LayersChanged(); });
    if (mode_ != TMode::GDIPlus || !painter_ || layers_.size() >= kMaxLayers)
        return false;
    auto layer = std::make_unique<Layer>();
    // Bounded by the page alone, without the clip or a parent layer, since a mask layer is pushed
    // unclipped.
    layer->rect = pixelRect(box) & page_;
    if (!LayerFits(layer->rect, 1))
        return false;
    layer->mask = true;
    layer->luminosity = luminosity;
    layer->backdrop = backdrop;
    PushLayer(std::move(layer), false);
    return true;
}

int TPDFPicasso::EndMaskLayer(const TPDFMaskTransfer *transfer) {
    const platform::ScopeExit changed([this] { LayersChanged(); });
    // 0 stands for "no mask" when the top layer is not a mask layer.
    if (layers_.empty() || !layers_.back()->mask)
        return 0;
    std::unique_ptr<Layer> layer = PopLayer();
    // The transfer table maps each 0..255 value; without one, values pass unchanged.
    const auto map = [transfer](int v) { return transfer ? (*transfer)[static_cast<std::size_t>(v)] : static_cast<std::uint8_t>(v); };
    // Luminosity of an opaque colour, 0..255.
    const auto lum = [](int r, int g, int b) { return (r * 30 + g * 59 + b * 11 + 50) / 100; };
    Mask mask;
    const platform::TColor bc = layer->backdrop;
    // Outside the rectangle: the backdrop's luminosity, or 0 for an alpha mask, passed through the
    // transfer.
    mask.outside = map(layer->luminosity ? lum(platform::GetRValue(bc), platform::GetGValue(bc), platform::GetBValue(bc)) : 0);
    // With a null image, the rectangle stays empty and the outside value covers every pixel.
    if (!layer->image.isNull()) {
        mask.rect = layer->rect;
        mask.values.resize(static_cast<std::size_t>(mask.rect.width()) * mask.rect.height());
        std::uint8_t *out = mask.values.data();
        for (int y = 0; y < layer->image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(layer->image.constScanLine(y));
            for (int x = 0; x < layer->image.width(); ++x, ++out) {
                const QRgb p = row[x];
                *out = map(layer->luminosity ? lum(qRed(p), qGreen(p), qBlue(p)) : qAlpha(p));
            }
        }
    }
    // The oldest masks make room: a page that sets a new mask for every mark keeps a few only.
    while (!masks_.empty() && (masks_.size() >= kMaxMasks || HeldLayerBytes() + mask.values.size() > LayerBudget()))
        masks_.erase(masks_.begin());
    // Pre-increment makes the first id 1, leaving 0 free to mean no mask in composites.
    masks_.emplace(++nextMask_, std::move(mask));
    return nextMask_;
}

void TPDFPicasso::ReleaseMask(int id) {
    // Erasing an unknown id does nothing; LayersChanged may then give back the hold.
    masks_.erase(id);
    LayersChanged();
}

}  // namespace pdf
