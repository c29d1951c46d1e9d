/*
 * Turns the interpreter's paint requests into calls on a generic canvas. Paths are replayed in
 * device coordinates, and stroke and fill state is set before each paint. Groups and soft masks
 * become canvas layers, and their composites and transfers wait on stacks until the matching end
 * call. Shadings are rasterized into a bitmap and drawn through a clip. Text goes through
 * BeginShowText, then ShowGlyph for each glyph, then EndShowText; these share per-string flags
 * that are set at the start and cleared at the end. Clipping text outlines gather across a text
 * object and become one clip in EndText, so BeginText and EndText must bracket them.
 */
#include "pdf/render/outputs/canvas_output.h"

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include "pdf/canvas/null_canvas.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/images/image_decoder.h"
#include "pdf/render/interpret/type3_rasterizer.h"
#include "pdf/render/paint/shading.h"

namespace pdf {

namespace {

bool finite(const TPDFPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Collects path segments into a shape (the outlines of clipping text).
class ShapeCollector : public TPDFNullCanvas {
public:
    // Only path building is forwarded to the shape; every other canvas call keeps TPDFNullCanvas's
    // behaviour.
    explicit ShapeCollector(TPDFGenericShape &shape) : shape_(shape) {}
    // BeginPath does nothing, so one shape gathers the outlines of many glyphs.
    void BeginPath() override {}
    void MoveTo(double x, double y) override { shape_.AddMove(x, y); }
    void LineTo(double x, double y) override { shape_.AddLine(x, y); }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        shape_.AddCurve(x1, y1, x2, y2, x3, y3);
    }
    void QuadCurveTo(double x1, double y1, double x2, double y2) override { shape_.AddQuadCurve(x1, y1, x2, y2); }
    void ClosePath() override { shape_.ClosePath(); }

private:
    TPDFGenericShape &shape_;
};

// The box of a shape's points: left, top, right, bottom (control points included).
std::array<double, 4> shapeBox(const TPDFGenericShape &shape) {
    // An empty shape, or one without finite points, gives the zero box.
    std::array<double, 4> box{0, 0, 0, 0};
    bool any = false;
    const auto grow = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        box = any ? std::array<double, 4>{std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)}
                  : std::array<double, 4>{x, y, x, y};
        any = true;
    };
    for (const auto &s : shape.Segments()) {
        // The table gives the points used by each segment kind, indexed by kind; kinds beyond the
        // table count none.
        static constexpr int kPoints[] = {0, 1, 1, 3, 2, 0, 0, 0, 0};
        const int points = s.kind < std::size(kPoints) ? kPoints[s.kind] : 0;
        const double xy[6] = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
        for (int i = 0; i < points; ++i)
            grow(xy[2 * i], xy[2 * i + 1]);
    }
    return box;
}

// A pattern cell's output: a canvas output on the cell canvas it owns. The canvas goes first
// when it is destroyed, which completes the cell on its bitmap.
class TPDFCellOutput final : public TPDFCanvasOutput {
public:
    // The base is built from *canvas before canvas_ takes ownership. Members are destroyed before
    // the base, so the canvas goes first.
    explicit TPDFCellOutput(std::unique_ptr<TPDFGenericCanvas> canvas)
        : TPDFCanvasOutput(*canvas), canvas_(std::move(canvas)) {}

private:
    std::unique_ptr<TPDFGenericCanvas> canvas_;
};

}  // namespace

std::unique_ptr<TPDFRenderOutput> TPDFCanvasOutput::NewCellOutput(TPDFBitmap &target) {
    // A canvas that cannot make a cell canvas yields nullptr.
    std::unique_ptr<TPDFGenericCanvas> cell = canvas_.MakeCellCanvas(target);
    if (!cell)
        return nullptr;
    return std::make_unique<TPDFCellOutput>(std::move(cell));
}

// ---- Graphics state --------------------------------------------------------------------------

int TPDFCanvasOutput::SaveState(const TPDFGraphicsState &) { return canvas_.SaveState(); }

// A saved value of 0 is taken as nothing saved, so nothing is restored.
void TPDFCanvasOutput::RestoreState(int saved, const TPDFGraphicsState &) {
    if (saved != 0)
        canvas_.RestoreState(saved);
}

void TPDFCanvasOutput::ApplyStrokeState(const TPDFPaintColor &color, const TPDFStrokeStyle &style,
                                        const TPDFMatrix &ctm) {
    canvas_.SetStrokeAlpha(color.alpha);
    canvas_.SetStrokeColor(color.color);
    // For example, width 1 under a CTM that scales by 2 maps (0, 1) to a point 2 away, so the
    // canvas line width is 2.
    const TPDFPoint p0 = TransformPoint(ctm, {0, 0}), p1 = TransformPoint(ctm, {0, style.width});
    double width = PointDistance(p0, p1);
    if (!std::isfinite(width))
        width = 1;
    canvas_.SetLineWidth(width);
    // The canvas measures dashes in line widths. A pattern with a negative entry, one of zeros
    // only, or lengths beyond reason draws a solid line.
    std::vector<float> dashes;
    // Dash lengths are divided by the user-space width: width 2 with dashes [4 2] gives [2 1] line
    // widths. A zero width makes the line solid.
    const double unit = std::fabs(style.width);
    bool usable = !style.dash.empty() && unit > 0;
    bool someLength = false;
    for (double d : style.dash) {
        const double v = usable ? d / unit : 0;
        if (d < 0 || !std::isfinite(v) || v > 1e6) {
            usable = false;
            break;
        }
        someLength = someLength || d > 0;
        dashes.push_back(static_cast<float>(v));
    }
    const double phase = usable ? style.dashPhase / unit : 0;
    // A pattern of zeros only (someLength false), or a phase beyond 1e6 widths, clears the dash.
    if (usable && someLength && std::isfinite(phase) && std::fabs(phase) <= 1e6)
        canvas_.SetDash(dashes, phase);
    else
        canvas_.SetDash({}, 0);
    canvas_.SetLineJoin(style.join);
    canvas_.SetMiterLimit(style.miterLimit);
    canvas_.SetLineCap(style.cap);
}

void TPDFCanvasOutput::ApplyFillState(const TPDFPaintColor &color, int rule) {
    canvas_.SetFillAlpha(color.alpha);
    canvas_.SetFillMode(rule);
    canvas_.SetFillColor(color.color);
}

// ---- Paths -----------------------------------------------------------------------------------

void TPDFCanvasOutput::AddPath(const TPDFPath &path) {
    // Without BeginPath, the segments are appended to whatever path the canvas already holds.
    if (path.Begun())
        canvas_.BeginPath();
    path.ForEachSegment([this](const TPDFPathSegment &segment) {
        const TPDFPathPoint *p = segment.points;
        const std::size_t count = TPDFPath::PointCount(segment.verb);
        // A segment with a point beyond the plane is left out.
        if (!std::all_of(p, p + count, [](const TPDFPathPoint &point) { return finite(point.device); }))
            return;
        switch (segment.verb) {
        case TPDFPathVerb::Move:
            canvas_.MoveTo(p[0].device.x, p[0].device.y);
            break;
        case TPDFPathVerb::Line:
            canvas_.LineTo(p[0].device.x, p[0].device.y);
            break;
        case TPDFPathVerb::Curve:
            canvas_.CurveTo(p[0].device.x, p[0].device.y, p[1].device.x, p[1].device.y, p[2].device.x, p[2].device.y);
            break;
        case TPDFPathVerb::Close:
            canvas_.ClosePath();
            break;
        // The rectangle's four device points are drawn as a closed quadrilateral, so it stays
        // correct under rotation.
        case TPDFPathVerb::Rectangle:
            canvas_.MoveTo(p[0].device.x, p[0].device.y);
            for (int i = 1; i < 4; ++i)
                canvas_.LineTo(p[i].device.x, p[i].device.y);
            canvas_.ClosePath();
            break;
        }
    });
}

void TPDFCanvasOutput::PaintPath(const TPDFPathPaint &paint) {
    AddPath(paint.path);
    // The canvas takes the path into the clip after painting it.
    if (paint.clipRule != kNoFill)
        CanvasSetFillMode(canvas_, paint.clipRule);
    // An unfinished paint returns after adding the path and any clip rule, and paints nothing.
    if (paint.unfinished)
        return;
    const bool fill = paint.fillRule != kNoFill;
    // Stroke state is set before fill state; each sets its own canvas parameters.
    if (paint.stroke)
        ApplyStrokeState(paint.strokeColor, paint.style, paint.ctm);
    if (fill)
        ApplyFillState(paint.fill, paint.fillRule);
    // Closing before the paint call makes the stroke join the last point to the first.
    if (paint.close)
        canvas_.ClosePath();
    if (fill && paint.stroke)
        canvas_.FillStrokePath();
    else if (fill)
        canvas_.FillPath();
    else if (paint.stroke)
        canvas_.StrokePath();
    else
        canvas_.FlushPath();
}

void TPDFCanvasOutput::PaintTiles(const TPDFTilePaint &tiles) {
    const TPDFPathPaint &paint = tiles.paint;
    AddPath(paint.path);
    if (paint.close)
        canvas_.ClosePath();
    // Tiles either stroke or fill, never both: a paint with stroke set ignores fillRule.
    if (paint.stroke) {
        ApplyStrokeState(paint.strokeColor, paint.style, paint.ctm);
        canvas_.StrokePathWithTiles(tiles.tiles);
    } else {
        ApplyFillState(paint.fill, paint.fillRule);
        canvas_.FillPathWithTiles(tiles.tiles, paint.fillRule);
    }
}

// ---- Images ----------------------------------------------------------------------------------

void TPDFCanvasOutput::DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &st) {
    if (!image.decoder)
        return;
    // Only the fill alpha is set here; the decoder draws onto the canvas with the placement
    // matrix.
    canvas_.SetFillAlpha(st.FillAlpha);
    image.decoder->Draw(canvas_, image.matrix);
}

// ---- Transparency ----------------------------------------------------------------------------

namespace {

// The device box (left, top, right, bottom) of a box in a space mapped by ctm.
void deviceBox(const double (&bbox)[4], const TPDFMatrix &ctm, double (&box)[4]) {
    // Starts inverted, so the first mapped corner sets all four sides.
    box[0] = box[1] = std::numeric_limits<double>::infinity();
    box[2] = box[3] = -std::numeric_limits<double>::infinity();
    // All four corners are mapped, because rotation or skew can make any one of them the extreme.
    for (const auto &[x, y] : {std::pair{bbox[0], bbox[1]}, {bbox[2], bbox[1]}, {bbox[0], bbox[3]}, {bbox[2], bbox[3]}}) {
        const TPDFPoint p = TransformPoint(ctm, {x, y});
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
    }
}

}  // namespace

bool TPDFCanvasOutput::BeginGroup(const TPDFGroup &group) {
    double box[4];
    deviceBox(group.bbox, group.ctm, box);
    // A non-isolated group starts from the page under it, so that its blended marks mix with the
    // page; laid down in another mode than Normal it needs its shape, drawn before, else it is
    // drawn isolated.
    const bool seesBackdrop = !group.isolated && (group.blend == TPDFBlendMode::Normal || shapeKept_);
    // shapeKept_ applies only to the BeginGroup right after EndGroupShape, and it is cleared
    // whether or not the layer opens.
    shapeKept_ = false;
    // When the group sees the backdrop, a backdrop layer is tried first and a plain layer second.
    // If both fail, nothing is pushed and false is returned, so the caller must not call EndGroup.
    if (!(seesBackdrop && canvas_.BeginBackdropLayer(box, group.knockout)) && !canvas_.BeginLayer(box, group.knockout))
        return false;
    // The composite waits on layers_ until EndGroup pops it, last in first out, so nested groups
    // match their own settings.
    layers_.push_back({group.blend, group.alpha, group.mask});
    return true;
}

bool TPDFCanvasOutput::BeginGroupShape(const TPDFGroup &group) {
    // Only a non-isolated group with a non-Normal blend needs its shape drawn first. EndGroupShape
    // then records whether the canvas kept that shape, for the next BeginGroup.
    if (group.isolated || group.blend == TPDFBlendMode::Normal)
        return false;
    double box[4];
    deviceBox(group.bbox, group.ctm, box);
    return canvas_.BeginLayer(box, group.knockout);
}

void TPDFCanvasOutput::EndGroupShape() { shapeKept_ = canvas_.KeepLayerShape(); }

void TPDFCanvasOutput::EndGroup() {
    // An EndGroup with no open group does nothing.
    if (layers_.empty())
        return;
    const TPDFLayerComposite composite = layers_.back();
    layers_.pop_back();
    canvas_.EndLayer(composite);
}

bool TPDFCanvasOutput::BeginSoftMask(const TPDFSoftMask &mask) {
    double box[4];
    deviceBox(mask.bbox, mask.ctm, box);
    if (!canvas_.BeginMaskLayer(box, mask.luminosity, mask.backdrop))
        return false;
    masks_.push_back(mask.transfer);
    return true;
}

int TPDFCanvasOutput::EndSoftMask() {
    // An EndSoftMask with no open mask returns 0.
    if (masks_.empty())
        return 0;
    // The transfer pointer was stored at BeginSoftMask, so what it points to must stay alive until
    // the matching EndSoftMask.
    const TPDFMaskTransfer *transfer = masks_.back();
    masks_.pop_back();
    return canvas_.EndMaskLayer(transfer);
}

// ---- Shadings ---------------------------------------------------------------------------------

void TPDFCanvasOutput::PaintShading(const TPDFShadingPaint &paint) {
    // A paint without a loaded shading draws nothing, for example sh with a name that is not a
    // shading.
    if (!paint.source)
        return;
    // The clip callback replays the area path into the canvas, and it is passed on only when there
    // is an area.
    const auto clip = [&] {
        if (paint.area)
            AddPath(*paint.area);
    };
    DrawShading(*paint.source, paint.ctm, paint.alpha, paint.background, paint.work, paint.box,
                paint.area ? std::function<void()>(clip) : std::function<void()>(), paint.fillRule);
}

void TPDFCanvasOutput::DrawShading(TPDFShading &shading, const TPDFMatrix &ctm, double alpha, bool background,
                                   const TPDFShadingWork &work, const double box[4], const std::function<void()> &clip,
                                   int rule) {
    // The picture covers the whole device pixels of the box; the canvas clips it to the area.
    if (!(box[2] > box[0] && box[3] > box[1]))
        return;
    // The box is widened to whole pixels. For example, {10.2, 5.7, 20.1, 9.3} becomes left 10, top
    // 5, right 21, bottom 10: an 11 by 5 picture.
    const int left = static_cast<int>(std::floor(box[0]));
    int top = static_cast<int>(std::floor(box[1]));
    const int right = static_cast<int>(std::ceil(box[2]));
    int bottom = static_cast<int>(std::ceil(box[3]));
    if (!TPDFBitmap::SizeAllowed(right - left, bottom - top))
        return;
    // A band needs only its own rows of a shading whose rows are alone; the rows left out count
    // their work as drawn, so that the page's work is the same in bands and whole.
    if (int bandTop = 0, bandBottom = 0; shading.RowsAlone() && canvas_.BandRows(bandTop, bandBottom)) {
        // For example, box rows 0..100 with band 40..60 draw rows 40..60, and the other 80 rows
        // are charged RowWork(width) each.
        const int from = std::clamp(bandTop, top, bottom), to = std::clamp(bandBottom, from, bottom);
        const std::int64_t leftOut = (bottom - top) - (to - from);
        if (work && leftOut > 0)
            work(leftOut * TPDFShading::RowWork(right - left));
        top = from;
        bottom = to;
        // A band wholly outside the box leaves no rows, so nothing is drawn.
        if (bottom <= top)
            return;
    }
    TPDFBitmap picture(right - left, bottom - top, true);
    if (picture.Empty())
        return;
    // The shading is rasterized in device pixels, with (left, top) as the picture's origin.
    shading.Rasterize(picture, left, top, ctm, background, alpha, work);
    // The clips are set inside a saved state, so RestoreState removes them after the picture is
    // drawn.
    const int saved = canvas_.SaveState();
    if (clip) {
        clip();
        // The area clip uses the paint's fill rule, while the BBox clip below always uses nonzero.
        canvas_.Clip(rule);
        canvas_.FlushPath();
    }
    if (const auto &bbox = shading.BBox()) {
        const std::array<double, 4> &v = *bbox;
        const TPDFPoint corners[4] = {TransformPoint(ctm, {v[0], v[1]}), TransformPoint(ctm, {v[2], v[1]}),
                                      TransformPoint(ctm, {v[2], v[3]}), TransformPoint(ctm, {v[0], v[3]})};
        // The BBox is clipped as its mapped quadrilateral, which is tighter than the axis-aligned
        // box used to size the picture.
        canvas_.BeginPath();
        canvas_.MoveTo(corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i)
            canvas_.LineTo(corners[i].x, corners[i].y);
        canvas_.ClosePath();
        canvas_.Clip(kNonZeroRule);
        canvas_.FlushPath();
    }
    canvas_.DrawImage(picture, left, top, right, top, left, bottom);
    canvas_.RestoreState(saved);
}

// ---- Text ------------------------------------------------------------------------------------

void TPDFCanvasOutput::BeginText(const TPDFGraphicsState &) {
    // Each text object starts with an empty clip outline.
    textClip_ = TPDFGenericShape();
    textClipUsed_ = false;
}

void TPDFCanvasOutput::EndText(const TPDFGraphicsState &) {
    // A text object without clipping text leaves the clip unchanged.
    if (!textClipUsed_)
        return;
    textClipUsed_ = false;
    // The outlines of clipping text become one clip at the end of the text object.
    canvas_.BeginPath();
    // The outlines were collected through each glyph's own matrix, so they are replayed with a
    // default matrix.
    DrawShape(canvas_, textClip_, TPDFMatrix{});
    canvas_.Clip(kNonZeroRule);
    canvas_.FlushPath();
    textClip_ = TPDFGenericShape();
}

void TPDFCanvasOutput::ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) {
    BeginShowText(run.shown, st);
    // A run may hold thousands of glyphs, each costly to fill: the clock is read as they go.
    for (std::size_t i = 0; i < run.glyphs.size() && PaceGlyph(run.glyphs[i]); ++i)
        ShowGlyph(run, i, st);
    // A run cut short by PaceGlyph still ends its string, so any pending outlines are painted and
    // the flags are cleared.
    EndShowText(st);
}

bool TPDFCanvasOutput::ClipToGlyphs(const TPDFGlyphRun &run) {
    TPDFFontRasterizer *rasterizer = run.shown.rasterizer;
    // Type 3 glyphs and runs without a rasterizer cannot clip here, and false tells the caller so.
    if (!rasterizer || run.shown.type3)
        return false;
    canvas_.BeginPath();
    // Glyphs without a name add no outline.
    for (const TPDFShownGlyph &glyph : run.glyphs)
        if (!glyph.name.empty())
            rasterizer->DrawGlyph(&canvas_, glyph.matrix, glyph.name, 0, 0);
    canvas_.Clip(kNonZeroRule);
    canvas_.FlushPath();
    return true;
}

void TPDFCanvasOutput::BeginShowText(const TPDFShownString &shown, const TPDFGraphicsState &st) {
    shown_ = shown;
    const int mode = shown.renderMode;
    // Modes 4 to 7 add glyphs to the clip. Mode 3 draws nothing, and mode 7 only clips.
    clipMode_ = mode >= 4 && mode <= 7;
    draws_ = shown.rasterizer && mode != 3 && (!shown.type3 || shown.type3->Drawable());
    // Plainly filled glyphs go one by one to a canvas that keeps their coverage; otherwise the
    // string's outlines become one path, painted by the mode at the end.
    glyphFills_ = draws_ && mode == 0 && canvas_.CachesGlyphs();
    // Outlines collect into one canvas path for text that is not Type 3, is not in mode 7 and is
    // not cached glyph by glyph. For example, mode 2 paints the combined path with fill and stroke
    // in PaintText.
    outlines_ = draws_ && !shown.type3 && mode != 7 && !glyphFills_;
    if (outlines_)
        canvas_.BeginPath();
    // A pattern fill is not set as a canvas colour, and ShowGlyph skips cached fills for it.
    if (glyphFills_ && !st.FillIsPattern())
        ApplyFillState(FillPaint(st), kNonZeroRule);
    // Uncoloured Type 3 glyphs painted in an opaque colour keep their coverage too.
    type3Fills_ = glyphFills_ && shown.type3 && !st.FillIsPattern() && st.FillAlpha == 1;
    // Type 3 glyphs never join the text clip.
    if (clipMode_ && !shown.type3)
        textClipUsed_ = true;
    // Glyphs filled with a shading pattern are collected and the shading painted inside them.
    shadesText_ = draws_ && !shown.type3 && st.FillShading && (mode == 0 || mode == 2 || mode == 4 || mode == 6);
    if (shadesText_)
        shadedText_ = TPDFGenericShape();
}

void TPDFCanvasOutput::ShowGlyph(const TPDFGlyphRun &run, std::size_t i, const TPDFGraphicsState &st) {
    const TPDFShownGlyph &glyph = run.glyphs[i];
    // Nameless glyphs are skipped, and so is every glyph of a string that draws nothing.
    if (!draws_ || glyph.name.empty())
        return;
    const std::string &name = glyph.name;
    const TPDFMatrix &m = glyph.matrix;
    if (TPDFType3Rasterizer *type3 = shown_.type3) {
        // The procedure runs through the interpreter the text operators set on the font.
        // drawn on the canvas the glyph lands on (a glyph cache's, or this one).
        const auto drawType3 = [&run, i](TPDFGenericCanvas &target, const TPDFMatrix &matrix) {
            // A fresh output wraps the target canvas, so the procedure draws on whichever canvas
            // receives the glyph.
            TPDFCanvasOutput glyphOutput(target);
            run.drawType3(i, &glyphOutput, matrix);
        };
        double box[4];
        // Only uncoloured (d1) glyphs in an opaque, non-pattern fill go to the glyph cache with
        // their box. Every other Type 3 glyph runs its procedure on this canvas each time it is
        // shown.
        if (type3Fills_ && type3->UncolouredBox(name, box))
            canvas_.FillGlyphDrawing(type3, name, m, box, drawType3);
        else
            drawType3(canvas_, m);
        // Type 3 glyphs take no part in outlines, clip or shaded text.
        return;
    }
    TPDFFontRasterizer *rasterizer = shown_.rasterizer;
    if (glyphFills_) {
        // Pattern-filled glyphs are not cached; a shading fill reaches them only through the
        // shaded text below.
        if (!st.FillIsPattern())
            canvas_.FillGlyph(rasterizer, name, m, [&](TPDFGenericCanvas &target, const TPDFMatrix &matrix) {
                rasterizer->DrawGlyph(&target, matrix, name, 0, 0);
            });
    } else if (shown_.renderMode != 7) {
        // The outline is appended to the path begun in BeginShowText and is painted in PaintText.
        rasterizer->DrawGlyph(&canvas_, m, name, 0, 0);
    }
    // Clip outlines are collected separately in modes 4 to 7, whether the glyphs are cached or
    // not.
    if (clipMode_) {
        ShapeCollector clip(textClip_);
        rasterizer->DrawGlyph(&clip, m, name, 0, 0);
    }
    if (shadesText_) {
        ShapeCollector shaded(shadedText_);
        rasterizer->DrawGlyph(&shaded, m, name, 0, 0);
    }
}

void TPDFCanvasOutput::EndShowText(const TPDFGraphicsState &st) {
    if (outlines_)
        PaintText(st);
    // An empty collected shape skips the shading.
    if (shadesText_ && shadedText_.Count() > 0) {
        const TPDFPatternShading &pattern = *st.FillShading;
        std::array<double, 4> box = shapeBox(shadedText_);
        // The glyphs' box is cut on both axes by the clip box and the pattern bounds.
        for (int i = 0; i < 2; ++i) {
            box[i] = std::max({box[i], st.ClipBox[i], pattern.bounds[i]});
            box[i + 2] = std::min({box[i + 2], st.ClipBox[i + 2], pattern.bounds[i + 2]});
        }
        // The shading is painted as a background, with pattern alpha times fill alpha, and its
        // clip callback replays the collected outlines.
        DrawShading(*pattern.shading, pattern.ctm, pattern.alpha * st.FillAlpha, true, pattern.work, box.data(),
                    [this] {
                        canvas_.BeginPath();
                        DrawShape(canvas_, shadedText_, TPDFMatrix{});
                    }, kNonZeroRule);
    }
    shadesText_ = false;
    shown_ = {};
    // Every per-string flag is cleared, so the next string starts only from BeginShowText's
    // choices.
    draws_ = glyphFills_ = outlines_ = type3Fills_ = clipMode_ = false;
}

void TPDFCanvasOutput::PaintText(const TPDFGraphicsState &st) {
    const int mode = st.RenderMode;
    // Pattern paints are left out, so a mode 2 string with a pattern fill is only stroked.
    const bool fill = (mode == 0 || mode == 2 || mode == 4 || mode == 6) && !st.FillIsPattern();
    const bool stroke = (mode == 1 || mode == 2 || mode == 5 || mode == 6) && !st.StrokeIsPattern();
    if (fill)
        ApplyFillState(FillPaint(st), kNonZeroRule);
    if (stroke)
        ApplyStrokeState(StrokePaint(st), StrokeStyle(st), st.CTM);
    // When both paints are patterns, the collected path is not painted here.
    if (fill && stroke)
        canvas_.FillStrokePath();
    else if (fill)
        canvas_.FillPath();
    else if (stroke)
        canvas_.StrokePath();
}

}  // namespace pdf
