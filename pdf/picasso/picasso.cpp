#include "pdf/picasso/picasso.h"
#include "pdf/picasso/fill_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <QPolygonF>

#include "pdf/canvas/covering_span.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

namespace pdf {

namespace {

// Coordinates beyond this are far outside any page bitmap; clamping them keeps the rasterizer's
// fixed-point arithmetic in range.
constexpr double kCoordinateLimit = 4.0e6;
// QPen measures how far a miter may reach from the join point in half line widths, PDF the
// whole miter length in line widths: the same number. Below 1 a miter cannot be (every join is
// bevelled), as QPen's stroker does for a limit of 1.
constexpr double kMinMiterLimit = 1.0;
// A zero-length dash that a round or square cap turns into a dot: QPen skips dashes of no length,
// so it gets one too short to see, in line widths.
constexpr double kDotDash = 1e-3;
// The thinnest line drawn wider than zero, in device pixels.
constexpr double kMinLineWidth = 0.25;

// The one conversion of a canvas colour (0x00BBGGRR) and an alpha of 0..1 to a Qt colour.
QColor canvasColor(platform::TColor color, double alpha) {
    const int a = std::isnan(alpha) ? 255 : std::clamp(platform::RoundToInt(alpha * 255.0), 0, 255);
    return QColor(platform::GetRValue(color), platform::GetGValue(color), platform::GetBValue(color), a);
}

QImage::Format formatOf(const TPDFBitmap &bitmap) {
    return bitmap.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// A read-only QImage over the bitmap's pixels, without a copy.
QImage viewOf(const TPDFBitmap &bitmap) {
    return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), formatOf(bitmap));
}

constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
// Miter joins that exceed the limit fall back to bevel, as PDF wants (Qt::MiterJoin would cut them).
constexpr Qt::PenJoinStyle kJoins[] = {Qt::SvgMiterJoin, Qt::RoundJoin, Qt::BevelJoin};

bool nearZero(double v, double scale) { return std::fabs(v) <= 1e-6 * std::max(1.0, scale); }

// An upright rectangle as a clip covers the whole pixels it touches, as an image does, without a
// smoothed edge: a form's box or a cell clipped so meets the fill beside it without a light seam
// (two half-covered edges let the page show through). Other clips keep their smoothed edges.
// False when the path is not such a rectangle of at least a pixel each way.
bool pixelRectClip(const QPainterPath &path, QRectF &rect) {
    const int count = path.elementCount();
    if (count < 4 || count > 5 || !path.elementAt(0).isMoveTo())
        return false;
    for (int i = 1; i < count; ++i)
        if (!path.elementAt(i).isLineTo())
            return false;
    if (count == 5 && QPointF(path.elementAt(4)) != QPointF(path.elementAt(0)))
        return false;
    // Each side runs along an axis.
    for (int i = 0; i < 4; ++i) {
        const QPointF a = path.elementAt(i), b = path.elementAt((i + 1) % 4);
        if (a.x() != b.x() && a.y() != b.y())
            return false;
    }
    const QRectF box = path.boundingRect();
    if (!(box.width() >= 1 && box.height() >= 1 && box.width() < 1e7 && box.height() < 1e7))
        return false;
    const auto [left, right] = CoveringSpan(box.left(), box.right());
    const auto [top, bottom] = CoveringSpan(box.top(), box.bottom());
    rect = QRectF(left, top, right - left, bottom - top);
    return true;
}

}  // namespace

TPDFPicasso::TPDFPicasso() = default;

TPDFPicasso::~TPDFPicasso() { Unbind(); }

void TPDFPicasso::EndPainter() {
    if (!painter_)
        return;
    for (; stateDepth_ > 0; --stateDepth_)
        painter_->restore();
    painter_->end();
}

void TPDFPicasso::Unbind() {
    while (!layers_.empty())
        PopLayer();
    masks_.clear();
    keptShape_ = QImage();
    LayersChanged();
    EndPainter();
    painter_.reset();
}

void TPDFPicasso::Bind(QImage *target, TMode mode) {
    Unbind();
    savedClips_.clear();
    stateDepth_ = 0;
    hasPath_ = false;
    mode_ = mode;
    target_ = target;
    layers_.clear();
    masks_.clear();
    layersCapped_ = false;
    origin_ = QPoint();
    knockout_ = false;
    if (!target || target->isNull())
        return;
    page_ = QRect(QPoint(0, 0), target->size());
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(target)) {
        painter_.reset();
        return;
    }
    const bool smooth = mode == TMode::GDIPlus && settings_.AntiAlias;
    painter_->setRenderHint(QPainter::Antialiasing, smooth);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void TPDFPicasso::SetCanvas(QImage *target) { Bind(target, TMode::GDI); }

void TPDFPicasso::BeginGDIPlus(QImage *target, const TGDIPlusSettings &settings) {
    settings_ = settings;
    Bind(target, TMode::GDIPlus);
}

void TPDFPicasso::SetCanvas(TPDFBitmap &target) {
    // The painter of the bitmap bound before ends before its image changes under it.
    Unbind();
    wrapped_ = QImage(target.Bits(), target.Width(), target.Height(), target.Stride(), formatOf(target));
    SetCanvas(&wrapped_);
}

void TPDFPicasso::BeginGDIPlus(TPDFBitmap &target, const TGDIPlusSettings &settings) {
    Unbind();
    wrapped_ = QImage(target.Bits(), target.Width(), target.Height(), target.Stride(), formatOf(target));
    BeginGDIPlus(&wrapped_, settings);
}

bool TPDFPicasso::Point(double x, double y, QPointF &out) const {
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    x = std::clamp(x, -kCoordinateLimit, kCoordinateLimit);
    y = std::clamp(y, -kCoordinateLimit, kCoordinateLimit);
    if (mode_ == TMode::GDI) {
        x = platform::RoundHalfEven(x);
        y = platform::RoundHalfEven(y);
    }
    out = QPointF(x, y);
    return true;
}

void TPDFPicasso::BeginPath() {
    path_ = QPainterPath();
    // The plain mode fills like a device context in its default (alternate) polygon mode.
    path_.setFillRule(mode_ == TMode::GDIPlus && fillRule_ != 2 ? Qt::WindingFill : Qt::OddEvenFill);
    hasPath_ = true;
    figureOpen_ = false;
}

// A segment continues from the current point, also after a close or at the start of a path,
// where QPainterPath would begin at the figure's start or at the origin.
void TPDFPicasso::StartFigureIfNeeded() {
    if (!hasPath_)
        BeginPath();
    if (!figureOpen_) {
        path_.moveTo(current_);
        figureOpen_ = true;
    }
}

void TPDFPicasso::MoveTo(double x, double y) {
    QPointF p;
    if (!Point(x, y, p))
        return;
    current_ = p;
    figureOpen_ = false;
}

void TPDFPicasso::LineTo(double x, double y) {
    QPointF p;
    if (!Point(x, y, p))
        return;
    StartFigureIfNeeded();
    path_.lineTo(p);
    current_ = p;
}

void TPDFPicasso::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    QPointF c1, c2, p;
    if (!Point(x1, y1, c1) || !Point(x2, y2, c2) || !Point(x3, y3, p))
        return;
    StartFigureIfNeeded();
    path_.cubicTo(c1, c2, p);
    current_ = p;
}

void TPDFPicasso::QuadCurveTo(double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    const double x0 = current_.x(), y0 = current_.y();
    CurveTo(x0 + (x1 - x0) * 2.0 / 3.0, y0 + (y1 - y0) * 2.0 / 3.0, x1 + (x2 - x1) / 3.0, y1 + (y2 - y1) / 3.0,
            x2, y2);
}

void TPDFPicasso::ClosePath() {
    if (hasPath_ && figureOpen_) {
        path_.closeSubpath();
        figureOpen_ = false;
    }
}

void TPDFPicasso::SetDash(const std::vector<float> &lengths, double phase) {
    dash_.clear();
    dashPhase_ = std::isfinite(phase) ? phase : 0;
    double total = 0;
    for (float v : lengths) {
        const double len = std::isfinite(v) && v > 0 ? v : 0;
        dash_.push_back(len);
        total += len;
    }
    // A pattern without length cannot be walked: the line stays solid.
    if (!(total > 0) || !std::isfinite(total)) {
        dash_.clear();
        return;
    }
    // An odd pattern repeats with dashes and gaps swapped.
    if (dash_.size() % 2 != 0)
        dash_.append(QList<qreal>(dash_));
}

void TPDFPicasso::SetFillMode(int rule) {
    fillRule_ = rule;
    if (mode_ != TMode::GDIPlus || !hasPath_)
        return;
    if (rule == 1)
        path_.setFillRule(Qt::WindingFill);
    else if (rule == 2)
        path_.setFillRule(Qt::OddEvenFill);
}

QPen TPDFPicasso::MakePen() const {
    if (mode_ == TMode::GDI) {
        // A device-context pen: whole pixels, width 0 the one-pixel pen, solid and opaque.
        const int width = std::max(0, platform::RoundToInt(lineWidth_));
        QPen pen(canvasColor(strokeColor_, 1.0), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        return pen;
    }
    // A width of 0 (or less) asks for the thinnest line the device shows: one pixel. Lines thinner
    // than a quarter pixel keep a quarter: hatches and rules a tenth of a pixel wide would fade to
    // nothing under antialiasing, where other readers still show them.
    const double width =
        std::isfinite(lineWidth_) && lineWidth_ > 0 ? std::clamp(lineWidth_, kMinLineWidth, kCoordinateLimit) : 0;
    QPen pen(canvasColor(strokeColor_, strokeAlpha_), width);
    pen.setCapStyle(lineCap_ >= 0 && lineCap_ <= 2 ? kCaps[lineCap_] : Qt::FlatCap);
    pen.setJoinStyle(lineJoin_ >= 0 && lineJoin_ <= 2 ? kJoins[lineJoin_] : Qt::SvgMiterJoin);
    pen.setMiterLimit(std::isfinite(miterLimit_) ? std::clamp(miterLimit_, kMinMiterLimit, 1e6) : 10.0);
    if (!dash_.isEmpty()) {
        // QPen counts dashes in its own width, but in whole pixels for pens thinner than one: thin
        // lines (and widened ones) keep their dashes' lengths.
        const double unit = width > 0 ? std::min(lineWidth_, kCoordinateLimit) / std::max(width, 1.0) : 1.0;
        QList<qreal> pattern = dash_;
        for (qreal &d : pattern)
            d *= unit;
        if (pen.capStyle() != Qt::FlatCap)
            for (qsizetype i = 0; i < pattern.size(); i += 2)
                pattern[i] = std::max(pattern[i], kDotDash);
        pen.setDashPattern(pattern);
        pen.setDashOffset(dashPhase_ * unit);
    }
    return pen;
}

void TPDFPicasso::Paint(enum Paint what) {
    if (Drawing() && hasPath_) {
        if (what != Paint::Stroke) {
            const double alpha = mode_ == TMode::GDIPlus ? fillAlpha_ : 1.0;
            NoteAlpha(alpha);
            const bool knocks = knockout_ && BeginKnockoutMark(path_.boundingRect());
            painter_->fillPath(RasterFillOrder(path_), canvasColor(fillColor_, alpha));
            if (knocks)
                EndKnockoutMark(alpha);
        }
        if (what != Paint::Fill) {
            const QPen pen = MakePen();
            NoteAlpha(strokeAlpha_);
            const bool knocks = knockout_ && BeginKnockoutMark(StrokeOutline(pen).boundingRect());
            StrokeWith(pen);
            if (knocks)
                EndKnockoutMark(strokeAlpha_);
        }
    }
    FlushPath();
}

void TPDFPicasso::StrokeWith(const QPen &pen) {
    // The plain mode keeps the device context's whole-pixel lines.
    if (mode_ != TMode::GDIPlus) {
        painter_->strokePath(path_, pen);
        return;
    }
    painter_->fillPath(StrokeOutline(pen), pen.brush());
}

QPainterPath TPDFPicasso::StrokeOutline(const QPen &pen) const {
    // The outline of the stroke, to be filled: the painter's own stroking cuts the line at the
    // edge of the bitmap and steps it from there, so a page drawn in bands would come out a level
    // apart near every stroke; a filled outline gives each pixel the same value wherever the
    // bitmap ends.
    QPainterPathStroker stroker(pen);
    if (pen.widthF() <= 0)
        stroker.setWidth(1);
    // The pen's dashes count whole pixels below one pixel's width (see MakePen); the stroker counts
    // its own width, however thin.
    if (const double width = pen.widthF(); width > 0 && width < 1 && pen.style() == Qt::CustomDashLine) {
        QList<qreal> pattern = pen.dashPattern();
        for (qreal &d : pattern)
            d /= width;
        stroker.setDashPattern(pattern);
        stroker.setDashOffset(pen.dashOffset() / width);
    }
    return stroker.createStroke(path_);
}

void TPDFPicasso::StrokePath() { Paint(Paint::Stroke); }
void TPDFPicasso::FillPath() { Paint(Paint::Fill); }
void TPDFPicasso::FillStrokePath() { Paint(Paint::FillStroke); }

void TPDFPicasso::Clip(int rule) {
    SetFillMode(rule);
    clipPending_ = true;
}

// A pending clip takes the path after it was painted, so a fill is not clipped by its own path.
void TPDFPicasso::FlushPath() {
    if (mode_ == TMode::GDIPlus && Drawing() && hasPath_ && clipPending_) {
        const Qt::ClipOperation op = painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip;
        if (QRectF rect; pixelRectClip(path_, rect)) {
            QPainterPath snapped;
            snapped.addRect(rect);
            painter_->setClipPath(snapped, op);
        } else {
            painter_->setClipPath(path_, op);
        }
        clipPending_ = false;
    }
    path_ = QPainterPath();
    hasPath_ = false;
    figureOpen_ = false;
}

int TPDFPicasso::SaveClip() {
    if (mode_ != TMode::GDIPlus || !Drawing())
        return 0;
    if (savedClips_.size() >= static_cast<std::size_t>(kMaxSavedStates)) {
        statesCapped_ = true;
        return 0;
    }
    SavedClip saved;
    saved.enabled = painter_->hasClipping();
    if (saved.enabled)
        saved.path = painter_->clipPath();
    savedClips_.push_back(std::move(saved));
    return static_cast<int>(savedClips_.size());
}

void TPDFPicasso::RestoreClip(int id) {
    if (mode_ != TMode::GDIPlus || !Drawing() || id < 1 || id > static_cast<int>(savedClips_.size()))
        return;
    const SavedClip &saved = savedClips_[id - 1];
    if (saved.enabled)
        painter_->setClipPath(saved.path, Qt::ReplaceClip);
    else
        painter_->setClipping(false);
}

int TPDFPicasso::SaveState() {
    if (mode_ != TMode::GDIPlus || !Drawing())
        return 0;
    if (stateDepth_ >= kMaxSavedStates) {
        statesCapped_ = true;
        return 0;
    }
    painter_->save();
    return ++stateDepth_;
}

void TPDFPicasso::RestoreState(int id) {
    if (mode_ != TMode::GDIPlus || !Drawing() || id < 1 || id > stateDepth_)
        return;
    while (stateDepth_ >= id) {
        painter_->restore();
        --stateDepth_;
    }
}

void TPDFPicasso::DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2, double x3,
                            double y3) {
    if (mode_ != TMode::GDIPlus || !Drawing() || bitmap.Empty())
        return;
    QPointF p1, p2, p3;
    if (!Point(x1, y1, p1) || !Point(x2, y2, p2) || !Point(x3, y3, p3))
        return;
    // The image's pixel rows run along `across`, its columns along `down`, from p1.
    QPointF across = p2 - p1, down = p3 - p1;
    QImage image = viewOf(bitmap);
    const QPointF p4 = p2 + (p3 - p1);
    const bool knocks = knockout_ && BeginKnockoutMark(QPolygonF({p1, p2, p4, p3}).boundingRect());
    const double markAlpha = std::clamp(fillAlpha_, 0.0, 1.0) * painter_->opacity();
    NoteAlpha(markAlpha);
    const platform::ScopeExit endMark([&] {
        if (knocks)
            EndKnockoutMark(markAlpha);
    });
    // The fill alpha in force covers images too.
    const double opacity = painter_->opacity();
    const bool translucent = fillAlpha_ < 1;
    if (translucent)
        painter_->setOpacity(opacity * std::max(0.0, fillAlpha_));
    const platform::ScopeExit keepOpacity([&] {
        if (translucent)
            painter_->setOpacity(opacity);
    });
    const double extent = std::max({std::fabs(across.x()), std::fabs(across.y()), std::fabs(down.x()), std::fabs(down.y())});
    if (!(extent > 0))
        return;
    const bool upright = nearZero(across.y(), extent) && nearZero(down.x(), extent);
    const bool quarter = !upright && nearZero(across.x(), extent) && nearZero(down.y(), extent);
    const bool smooth = settings_.AntiAlias;
    if (upright || quarter) {
        // The whole pixels it covers; turned a quarter, its rows run down the page.
        const QPointF alongX = quarter ? down : across, alongY = quarter ? across : down;
        const auto [left, right] = CoveringSpan(std::min(p1.x(), p1.x() + alongX.x()), std::max(p1.x(), p1.x() + alongX.x()));
        const auto [top, bottom] = CoveringSpan(std::min(p1.y(), p1.y() + alongY.y()), std::max(p1.y(), p1.y() + alongY.y()));
        const QRect target(left, top, right - left, bottom - top);
        // Enlarged, each image pixel stays a crisp block (blurring a scan or a chart up is not what
        // the page shows); reduced, the pixels are averaged so thin lines do not drop out. Reduced
        // first, then turned: the turn then copies the small image.
        const int ownWidth = quarter ? target.height() : target.width();
        const int ownHeight = quarter ? target.width() : target.height();
        const bool enlarged = ownWidth >= image.width() && ownHeight >= image.height();
        const bool reduce = smooth && !enlarged &&
                            static_cast<std::int64_t>(ownWidth) * ownHeight <= static_cast<std::int64_t>(image.width()) * image.height();
        if (reduce)
            image = image.scaled(ownWidth, ownHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (quarter) {
            // A quarter turn either way, mirrored when the rows and columns run the other way round.
            image = image.transformed(QTransform().rotate(across.y() > 0 ? 90 : 270));
            if ((across.y() > 0) == (down.x() > 0))
                image = image.mirrored(true, false);
        } else if (across.x() < 0 || down.y() < 0) {
            image = image.mirrored(across.x() < 0, down.y() < 0);
        }
        if (reduce) {
            painter_->drawImage(target.topLeft(), image);
        } else {
            // Enlarged, or enlarged one way and reduced the other (then filtered on the fly).
            painter_->save();
            painter_->setRenderHint(QPainter::SmoothPixmapTransform, smooth && !enlarged);
            painter_->drawImage(target, image);
            painter_->restore();
        }
        return;
    }
    // Turned or slanted: drawn through the transformation, from a copy reduced near the size it
    // takes on the page when it shrinks.
    double w = image.width(), h = image.height();
    const double acrossLength = std::hypot(across.x(), across.y()), downLength = std::hypot(down.x(), down.y());
    if (smooth && (acrossLength < w || downLength < h)) {
        const int rw = std::clamp(static_cast<int>(std::ceil(acrossLength)), 1, image.width());
        const int rh = std::clamp(static_cast<int>(std::ceil(downLength)), 1, image.height());
        image = image.scaled(rw, rh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        w = rw;
        h = rh;
    }
    const QTransform toPage(across.x() / w, across.y() / w, down.x() / h, down.y() / h, p1.x(), p1.y());
    if (!toPage.isInvertible())
        return;
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, smooth && (acrossLength < bitmap.Width() || downLength < bitmap.Height()));
    painter_->setTransform(toPage, true);
    painter_->drawImage(QPointF(0, 0), image);
    painter_->restore();
}

void TPDFPicasso::DrawBitmapRect(const TPDFBitmap &bitmap, double x, double y, double w, double h) {
    if (!Drawing() || bitmap.Empty())
        return;
    QPointF topLeft, bottomRight;
    if (!Point(x, y, topLeft) || !Point(x + w, y + h, bottomRight))
        return;
    painter_->drawImage(QRectF(topLeft, bottomRight), viewOf(bitmap));
}

bool TPDFPicasso::PlaceGlyph(const void *font, const std::string &name, const TPDFMatrix &matrix,
                             TGlyphMasks::Key &key, QPoint &origin, TPDFMatrix &local) const {
    // The origin to the nearest step: its pixel and the steps within it. A horizontal (or
    // vertical) baseline sits on a whole pixel, so every line of a page is equally sharp; along
    // the baseline the steps keep the spacing of the glyphs even.
    const auto toSteps = [](double v, bool whole) {
        return whole ? std::floor(v + 0.5) * TGlyphMasks::kSteps : std::floor(v * TGlyphMasks::kSteps + 0.5);
    };
    const double stepsX = toSteps(matrix.e, matrix.a == 0 && matrix.b != 0);
    const double stepsY = toSteps(matrix.f, matrix.b == 0 && matrix.a != 0);
    const double originX = std::floor(stepsX / TGlyphMasks::kSteps), originY = std::floor(stepsY / TGlyphMasks::kSteps);
    if (!(std::fabs(originX) < kCoordinateLimit && std::fabs(originY) < kCoordinateLimit))
        return false;
    key = {font, name, matrix.a, matrix.b, matrix.c, matrix.d, static_cast<int>(stepsX - originX * TGlyphMasks::kSteps),
           static_cast<int>(stepsY - originY * TGlyphMasks::kSteps)};
    origin = QPoint(static_cast<int>(originX), static_cast<int>(originY));
    local = matrix;
    local.e = static_cast<double>(key.stepX) / TGlyphMasks::kSteps;
    local.f = static_cast<double>(key.stepY) / TGlyphMasks::kSteps;
    return true;
}

bool TPDFPicasso::SetBand(int top, int pageHeight) {
    if (mode_ != TMode::GDIPlus || !painter_ || !layers_.empty() || top < 0 || pageHeight < top + target_->height())
        return false;
    // A whole-pixel shift: the raster engine meets the same coordinates, less whole rows.
    origin_ = QPoint(0, top);
    page_ = QRect(0, 0, target_->width(), pageHeight);
    painter_->setTransform(QTransform::fromTranslate(0, -top));
    banded_ = true;
    return true;
}

bool TPDFPicasso::BandRows(int &top, int &bottom) const {
    if (!banded_ || !target_)
        return false;
    top = origin_.y();
    bottom = top + target_->height();
    return true;
}

bool TPDFPicasso::Unseen(const QPainterPath &glyph, QPoint origin) const {
    // Only where the mask would go straight onto the bitmap: a layer notes the alpha of every
    // mark, seen or not.
    if (!target_ || !layers_.empty() || painter_->transform() != QTransform::fromTranslate(-origin_.x(), -origin_.y()))
        return false;
    // The pixels the glyph's mask would cover (TGlyphMasks::Add), on the page.
    const QRectF b = glyph.controlPointRect().translated(origin);
    return glyph.isEmpty() || !b.isValid() || std::ceil(b.right()) + 1 <= origin_.x() || std::ceil(b.bottom()) + 1 <= origin_.y() ||
           std::floor(b.left()) >= origin_.x() + target_->width() || std::floor(b.top()) >= origin_.y() + target_->height();
}

void TPDFPicasso::DrawGlyphMask(TGlyphMasks::Mask &mask, QPoint origin) {
    if (mask.coverage.isNull())
        return;
    const QColor color = canvasColor(fillColor_, fillAlpha_);
    NoteAlpha(color.alphaF());
    // On an opaque page without a clip the coverage is blended straight into the pixels; the
    // painter would hand each small image to its raster engine's machinery.
    if (target_ && target_->format() == QImage::Format_RGB32 && !painter_->hasClipping() &&
        painter_->compositionMode() == QPainter::CompositionMode_SourceOver &&
        painter_->transform() == QTransform::fromTranslate(-origin_.x(), -origin_.y())) {
        const QPoint at = origin + mask.offset - origin_;
        const int x0 = std::max(at.x(), 0), y0 = std::max(at.y(), 0);
        const int x1 = std::min(at.x() + mask.coverage.width(), target_->width());
        const int y1 = std::min(at.y() + mask.coverage.height(), target_->height());
        const int alpha = color.alpha();
        const int r = color.red(), g = color.green(), b = color.blue();
        // Inside a glyph the coverage is whole: an opaque colour is then simply stored.
        const uchar whole = alpha == 255 ? 255 : 0;
        const QRgb solid = qRgb(r, g, b);
        const uchar *coverage = mask.coverage.constBits();
        const qsizetype coverageStride = mask.coverage.bytesPerLine();
        // The painter writes into this very buffer; scanLine() could detach a shared image.
        auto *pixels = const_cast<uchar *>(target_->constBits());
        const qsizetype stride = target_->bytesPerLine();
        for (int y = y0; y < y1; ++y) {
            const uchar *in = coverage + (y - at.y()) * coverageStride + (x0 - at.x());
            auto *out = reinterpret_cast<QRgb *>(pixels + y * stride) + x0;
            for (int x = x0; x < x1; ++x, ++in, ++out) {
                if (*in == 0)
                    continue;
                if (*in == whole) {
                    *out = solid;
                    continue;
                }
                const int a = (*in * alpha + 127) / 255;
                const int keep = 255 - a;
                const QRgb p = *out;
                *out = qRgb((r * a + qRed(p) * keep + 127) / 255, (g * a + qGreen(p) * keep + 127) / 255,
                            (b * a + qBlue(p) * keep + 127) / 255);
            }
        }
        return;
    }
    const QImage colored = mask.Coloured(color.rgba());
    if (!colored.isNull())
        painter_->drawImage(origin + mask.offset, colored);
}

void TPDFPicasso::FillGlyph(const void *font, const std::string &name, const TPDFMatrix &matrix,
                            const GlyphOutline &outline) {
    if (!CachesGlyphs()) {
        TPDFGenericCanvas::FillGlyph(font, name, matrix, outline);
        return;
    }
    TGlyphMasks::Key key;
    QPoint origin;
    TPDFMatrix local;
    if (!PlaceGlyph(font, name, matrix, key, origin, local))
        return;
    TGlyphMasks::Mask *mask = glyphs_.Find(key);
    if (!mask) {
        // The outline relative to the origin's pixel, built as this canvas builds any path.
        QPainterPath pending = std::exchange(path_, QPainterPath());
        const bool hadPath = hasPath_, hadFigure = figureOpen_;
        const QPointF point = current_;
        BeginPath();
        path_.setFillRule(Qt::WindingFill);
        outline(*this, local);
        QPainterPath glyph = std::exchange(path_, std::move(pending));
        hasPath_ = hadPath;
        figureOpen_ = hadFigure;
        current_ = point;
        if (Unseen(glyph, origin))
            return;
        mask = glyphs_.Add(std::move(key), glyph, settings_.AntiAlias);
        if (!mask) {
            // Too large to keep: filled where it stands.
            glyph.translate(origin);
            NoteAlpha(fillAlpha_);
            painter_->fillPath(glyph, canvasColor(fillColor_, fillAlpha_));
            return;
        }
    }
    DrawGlyphMask(*mask, origin);
}

void TPDFPicasso::FillGlyphDrawing(const void *font, const std::string &name, const TPDFMatrix &matrix,
                                   const double (&box)[4], const GlyphOutline &draw) {
    TGlyphMasks::Key key;
    QPoint origin;
    TPDFMatrix local;
    if (!CachesGlyphs() || !PlaceGlyph(font, name, matrix, key, origin, local)) {
        TPDFGenericCanvas::FillGlyphDrawing(font, name, matrix, box, draw);
        return;
    }
    TGlyphMasks::Mask *mask = glyphs_.Find(key);
    if (!mask) {
        // The box on the device, a pixel wider each way for anti-aliased edges.
        constexpr double kFar = std::numeric_limits<double>::infinity();
        double left = kFar, top = kFar, right = -kFar, bottom = -kFar;
        for (const auto &[x, y] : {std::pair{box[0], box[1]}, {box[2], box[1]}, {box[0], box[3]}, {box[2], box[3]}}) {
            const TPDFPoint p = TransformPoint(local, {x, y});
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        left = std::floor(left) - 1;
        top = std::floor(top) - 1;
        const double width = std::ceil(right) + 1 - left, height = std::ceil(bottom) + 1 - top;
        if (!(width > 0 && height > 0 && width <= TGlyphMasks::kMaxSide && height <= TGlyphMasks::kMaxSide)) {
            draw(*this, matrix);  // too large (or no box) to keep: drawn where it stands
            return;
        }
        // Drawn alone on a transparent image of the box; its alpha is the coverage.
        QImage drawing(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
        drawing.fill(Qt::transparent);
        {
            TPDFPicasso alone;
            alone.BeginGDIPlus(&drawing, settings_);
            local.e -= left;
            local.f -= top;
            draw(alone, local);
        }
        mask = glyphs_.Keep(std::move(key), QPoint(static_cast<int>(left), static_cast<int>(top)),
                            drawing.convertToFormat(QImage::Format_Alpha8));
    }
    DrawGlyphMask(*mask, origin);
}

std::unique_ptr<TPDFGenericCanvas> TPDFPicasso::MakeCellCanvas(TPDFBitmap &target) {
    if (mode_ != TMode::GDIPlus || !Drawing())
        return nullptr;
    auto canvas = std::make_unique<TPDFPicasso>();
    canvas->BeginGDIPlus(target, settings_);
    return canvas;
}

namespace {

// The tiles at the pixels of area (device pixels): the cell repeated through toCell (device to
// cell pixels), sampled between its four nearest pixels when smooth. Each pixel's value follows
// from its own device position only, so a band or a layer that holds it gets the very value the
// whole page does (the painter's texture brush steps across its bitmap from the bitmap's edge).
QImage sampleTiles(const QImage &cell, const QTransform &toCell, const QRect &area, bool smooth) {
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    const int w = cell.width(), h = cell.height();
    // The cell pixel of a coordinate, the cell repeating without end.
    const auto wrap = [](double v, int n) {
        const double m = v - std::floor(v / n) * n;
        return std::clamp(static_cast<int>(m), 0, n - 1);
    };
    const auto at = [&cell](int x, int y) { return reinterpret_cast<const QRgb *>(cell.constScanLine(y))[x]; };
    constexpr double kFar = 1e12;
    for (int j = 0; j < area.height(); ++j) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(j));
        const double py = area.y() + j + 0.5;
        for (int i = 0; i < area.width(); ++i) {
            const double px = area.x() + i + 0.5;
            double u = toCell.m11() * px + toCell.m21() * py + toCell.dx();
            double v = toCell.m12() * px + toCell.m22() * py + toCell.dy();
            if (!(std::fabs(u) < kFar && std::fabs(v) < kFar)) {
                row[i] = 0;
                continue;
            }
            if (!smooth) {
                row[i] = at(wrap(u, w), wrap(v, h));
                continue;
            }
            u -= 0.5;
            v -= 0.5;
            const double fu = std::floor(u), fv = std::floor(v);
            const int x0 = wrap(fu, w), y0 = wrap(fv, h);
            const int x1 = x0 + 1 == w ? 0 : x0 + 1, y1 = y0 + 1 == h ? 0 : y0 + 1;
            const int wx = static_cast<int>((u - fu) * 256), wy = static_cast<int>((v - fv) * 256);
            const QRgb p00 = at(x0, y0), p10 = at(x1, y0), p01 = at(x0, y1), p11 = at(x1, y1);
            const auto mix = [wx, wy](int a, int b, int c, int d) {
                return ((a * (256 - wx) + b * wx) * (256 - wy) + (c * (256 - wx) + d * wx) * wy + 32768) >> 16;
            };
            row[i] = qRgba(mix(qRed(p00), qRed(p10), qRed(p01), qRed(p11)), mix(qGreen(p00), qGreen(p10), qGreen(p01), qGreen(p11)),
                           mix(qBlue(p00), qBlue(p10), qBlue(p01), qBlue(p11)), mix(qAlpha(p00), qAlpha(p10), qAlpha(p01), qAlpha(p11)));
        }
    }
    return out;
}

}  // namespace

void TPDFPicasso::PaintTiles(const TPDFTiles &tiles, enum Paint what) {
    const TPDFMatrix &m = tiles.cellToDevice;
    const QTransform toDevice(m.a, m.b, m.c, m.d, m.e, m.f);
    if (Drawing() && hasPath_ && tiles.cell && !tiles.cell->Empty() && toDevice.isInvertible() &&
        std::isfinite(m.e) && std::isfinite(m.f)) {
        // The tiles are sampled at the pixels the shape may touch on this surface, then laid on by
        // a brush moved by whole pixels (which copies them as they are). Neighbouring tiles share
        // their edge pixels, so no seam shows at any turn.
        const QPainterPath shape = what == Paint::Stroke ? StrokeOutline(MakePen()) : path_;
        QRect area = shape.boundingRect().toAlignedRect() & QRect(origin_, target_->size());
        if (painter_->hasClipping())
            area &= painter_->clipBoundingRect().toAlignedRect();
        const QImage sampled =
            area.isEmpty() ? QImage()
                           : sampleTiles(viewOf(*tiles.cell).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                         toDevice.inverted(), area, settings_.AntiAlias);
        if (!sampled.isNull()) {
            QBrush brush(sampled);
            brush.setTransform(QTransform::fromTranslate(area.x(), area.y()));
            const double alpha = std::clamp(what == Paint::Stroke ? strokeAlpha_ : fillAlpha_, 0.0, 1.0);
            NoteAlpha(alpha);
            const bool knocks = knockout_ && BeginKnockoutMark(area);
            painter_->save();
            painter_->setOpacity(alpha);
            painter_->fillPath(shape, brush);
            painter_->restore();
            if (knocks)
                EndKnockoutMark(alpha);
        }
    }
    FlushPath();
}

void TPDFPicasso::FillPathWithTiles(const TPDFTiles &tiles, int rule) {
    SetFillMode(rule);
    PaintTiles(tiles, Paint::Fill);
}

void TPDFPicasso::StrokePathWithTiles(const TPDFTiles &tiles) { PaintTiles(tiles, Paint::Stroke); }

TPDFCanvasFactory PicassoCanvasFactory() {
    return [](TPDFBitmap &target, const TGDIPlusSettings &settings) {
        auto canvas = std::make_unique<TPDFPicasso>();
        if (settings.UseGDIPlus)
            canvas->BeginGDIPlus(target, settings);
        else
            canvas->SetCanvas(target);
        return std::unique_ptr<TPDFGenericCanvas>(std::move(canvas));
    };
}

}  // namespace pdf
