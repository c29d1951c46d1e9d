/*
 * Passes the interpreter's painting calls to a canvas: saved states, paths already in device
 * coordinates, tiled paths, images through their decoder, and text. Each glyph run goes through
 * BeginShowText, then ShowGlyph for each glyph, then EndShowText. BeginShowText sets per-string
 * flags (draws_, glyphFills_, outlines_, type3Fills_, clipMode_) from the render mode, ShowGlyph
 * reads them, and EndShowText paints any collected outlines and clears them. For the clipping
 * modes, glyph outlines gather in textClip_ across a whole text object: BeginText empties it and
 * EndText turns it into a single clip.
 */
#include "pdf/render/canvas_output.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "pdf/canvas/null_canvas.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/images/image_decoder.h"
#include "pdf/render/type3_rasterizer.h"

namespace pdf {

namespace {

bool finite(const TPDFPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Collects path segments into a shape (the outlines of clipping text).
class ShapeCollector : public TPDFNullCanvas {
public:
    // BeginPath is ignored, so the glyphs of every string in a text object add up in one shape;
    // all other canvas calls fall to the null canvas and draw nothing.
    explicit ShapeCollector(TPDFGenericShape &shape) : shape_(shape) {}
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

}  // namespace

// ---- Graphics state --------------------------------------------------------------------------

int TPDFCanvasOutput::SaveState(const TPDFGraphicsState &) { return canvas_.SaveState(); }

// A handle of 0 is never passed on to the canvas.
void TPDFCanvasOutput::RestoreState(int saved, const TPDFGraphicsState &) {
    if (saved != 0)
        canvas_.RestoreState(saved);
}

// The width is the device length of the vector (0, width) taken through the CTM. A CTM that scales
// y by 2 turns width 1.5 into 3; a non-finite result becomes 1.
void TPDFCanvasOutput::ApplyStrokeState(const TPDFPaintColor &color, const TPDFStrokeStyle &style,
                                        const TPDFMatrix &ctm) {
    canvas_.SetStrokeAlpha(color.alpha);
    canvas_.SetStrokeColor(color.color);
    const TPDFPoint p0 = TransformPoint(ctm, {0, 0}), p1 = TransformPoint(ctm, {0, style.width});
    double width = PointDistance(p0, p1);
    if (!std::isfinite(width))
        width = 1;
    canvas_.SetLineWidth(width);
    // The canvas measures dashes in line widths. A pattern with a negative entry, one of zeros
    // only, or lengths beyond reason draws a solid line.
    std::vector<float> dashes;
    // Dash lengths are divided by the unscaled width, so width 2 with the dash array [6 3] becomes
    // [3 1.5]. A width of 0 cannot be divided by and gives a solid line.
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
    if (usable && someLength && std::isfinite(phase) && std::fabs(phase) <= 1e6)
        canvas_.SetDash(dashes, phase);
    else
        canvas_.SetDash({}, 0);
    canvas_.SetLineJoin(style.join);
    canvas_.SetLineCap(style.cap);
}

void TPDFCanvasOutput::ApplyFillState(const TPDFPaintColor &color, int rule) {
    canvas_.SetFillAlpha(color.alpha);
    canvas_.SetFillMode(rule);
    canvas_.SetFillColor(color.color);
}

// ---- Paths -----------------------------------------------------------------------------------

void TPDFCanvasOutput::AddPath(const TPDFPath &path) {
    // BeginPath is called only when the path reports Begun(); otherwise its segments extend the
    // canvas's current path.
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
        // A rectangle's four device corners are given as a move, three lines and a close, so any
        // CTM, rotation included, is kept.
        case TPDFPathVerb::Rectangle:
            canvas_.MoveTo(p[0].device.x, p[0].device.y);
            for (int i = 1; i < 4; ++i)
                canvas_.LineTo(p[i].device.x, p[i].device.y);
            canvas_.ClosePath();
            break;
        }
    });
}

// The fill mode for the clip is set before painting. An unfinished paint leaves its path on the
// canvas without painting or flushing it. A paint that neither fills nor strokes only flushes its
// path, leaving the clip it set.
void TPDFCanvasOutput::PaintPath(const TPDFPathPaint &paint) {
    AddPath(paint.path);
    // The canvas takes the path into the clip after painting it.
    if (paint.clipRule != kNoFill)
        CanvasSetFillMode(canvas_, paint.clipRule);
    if (paint.unfinished)
        return;
    const bool fill = paint.fillRule != kNoFill;
    if (paint.stroke)
        ApplyStrokeState(paint.strokeColor, paint.style, paint.ctm);
    if (fill)
        ApplyFillState(paint.fill, paint.fillRule);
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

// A stroked paint is only stroked with the tiles; only when it is not stroked is the path filled
// with them, using its fill rule.
void TPDFCanvasOutput::PaintTiles(const TPDFTilePaint &tiles) {
    const TPDFPathPaint &paint = tiles.paint;
    AddPath(paint.path);
    if (paint.close)
        canvas_.ClosePath();
    if (paint.stroke) {
        ApplyStrokeState(paint.strokeColor, paint.style, paint.ctm);
        canvas_.StrokePathWithTiles(tiles.tiles);
    } else {
        ApplyFillState(paint.fill, paint.fillRule);
        canvas_.FillPathWithTiles(tiles.tiles, paint.fillRule);
    }
}

// ---- Images ----------------------------------------------------------------------------------

void TPDFCanvasOutput::DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) {
    if (image.decoder)
        image.decoder->Draw(canvas_, image.matrix);
}

// ---- Text ------------------------------------------------------------------------------------

void TPDFCanvasOutput::BeginText(const TPDFGraphicsState &) {
    // Each text object starts with an empty clip shape and no pending clip.
    textClip_ = TPDFGenericShape();
    textClipUsed_ = false;
}

void TPDFCanvasOutput::EndText(const TPDFGraphicsState &) {
    if (!textClipUsed_)
        return;
    // The collected outlines are already in device space, so they are drawn through the identity
    // matrix and clipped with the nonzero rule. The shape is then emptied for the next text
    // object.
    textClipUsed_ = false;
    // The outlines of clipping text become one clip at the end of the text object.
    canvas_.BeginPath();
    DrawShape(canvas_, textClip_, TPDFMatrix{});
    canvas_.Clip(kNonZeroRule);
    canvas_.FlushPath();
    textClip_ = TPDFGenericShape();
}

void TPDFCanvasOutput::ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) {
    BeginShowText(run.shown, st);
    for (std::size_t i = 0; i < run.glyphs.size(); ++i)
        ShowGlyph(run, i, st);
    EndShowText(st);
}

// Reports false without touching the canvas when the font has no rasterizer or is Type 3.
// Otherwise every named glyph's outline joins one path, which becomes a nonzero clip.
bool TPDFCanvasOutput::ClipToGlyphs(const TPDFGlyphRun &run) {
    TPDFFontRasterizer *rasterizer = run.shown.rasterizer;
    if (!rasterizer || run.shown.type3)
        return false;
    canvas_.BeginPath();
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
    // Modes 4 to 7 add to the clip. Mode 3 (invisible) and a Type 3 font that cannot be drawn set
    // draws_ false, so ShowGlyph then does nothing.
    clipMode_ = mode >= 4 && mode <= 7;
    draws_ = shown.rasterizer && mode != 3 && (!shown.type3 || shown.type3->Drawable());
    // Plainly filled glyphs go one by one to a canvas that keeps their coverage; otherwise the
    // string's outlines become one path, painted by the mode at the end.
    glyphFills_ = draws_ && mode == 0 && canvas_.CachesGlyphs();
    // Mode 7 only clips, and Type 3 glyphs draw themselves, so neither builds a string path. With
    // mode 2 on a canvas that does not cache glyphs, outlines_ is set and PaintText fills and
    // strokes the whole string at once.
    outlines_ = draws_ && !shown.type3 && mode != 7 && !glyphFills_;
    if (outlines_)
        canvas_.BeginPath();
    // The fill state is set once per string here rather than for each glyph. A pattern fill is
    // left out, and such glyphs are then not filled in ShowGlyph.
    if (glyphFills_ && !st.FillIsPattern())
        ApplyFillState(FillPaint(st), kNonZeroRule);
    // Uncoloured Type 3 glyphs painted in an opaque colour keep their coverage too.
    type3Fills_ = glyphFills_ && shown.type3 && !st.FillIsPattern() && st.FillAlpha == 1;
    // Type 3 glyphs are never added to textClip_, because ShowGlyph returns before its clip step
    // for them.
    if (clipMode_ && !shown.type3)
        textClipUsed_ = true;
}

// Type 3 glyphs go through FillGlyphDrawing only when type3Fills_ is set and the font gives an
// uncoloured box; otherwise their procedure draws straight onto the canvas. Other glyphs are
// filled one by one, added to the string path begun in BeginShowText, or, in mode 7, only
// collected into the clip.
void TPDFCanvasOutput::ShowGlyph(const TPDFGlyphRun &run, std::size_t i, const TPDFGraphicsState &st) {
    const TPDFShownGlyph &glyph = run.glyphs[i];
    if (!draws_ || glyph.name.empty())
        return;
    const std::string &name = glyph.name;
    const TPDFMatrix &m = glyph.matrix;
    if (TPDFType3Rasterizer *type3 = shown_.type3) {
        // The procedure runs through the interpreter the text operators set on the font.
        const auto drawType3 = [&run, i](TPDFGenericCanvas &target, const TPDFMatrix &matrix) {
            run.drawType3(i, &target, matrix);
        };
        double box[4];
        if (type3Fills_ && type3->UncolouredBox(name, box))
            canvas_.FillGlyphDrawing(type3, name, m, box, drawType3);
        else
            drawType3(canvas_, m);
        return;
    }
    TPDFFontRasterizer *rasterizer = shown_.rasterizer;
    if (glyphFills_) {
        if (!st.FillIsPattern())
            canvas_.FillGlyph(rasterizer, name, m, [&](TPDFGenericCanvas &target, const TPDFMatrix &matrix) {
                rasterizer->DrawGlyph(&target, matrix, name, 0, 0);
            });
    } else if (shown_.renderMode != 7) {
        rasterizer->DrawGlyph(&canvas_, m, name, 0, 0);
    }
    if (clipMode_) {
        ShapeCollector clip(textClip_);
        rasterizer->DrawGlyph(&clip, m, name, 0, 0);
    }
}

// Clearing the flags means a stray ShowGlyph after this draws nothing until the next
// BeginShowText.
void TPDFCanvasOutput::EndShowText(const TPDFGraphicsState &st) {
    if (outlines_)
        PaintText(st);
    shown_ = {};
    draws_ = glyphFills_ = outlines_ = type3Fills_ = clipMode_ = false;
}

// The mode is read from the graphics state, not from shown_. Modes 0, 2, 4 and 6 fill and modes 1,
// 2, 5 and 6 stroke, but a pattern colour leaves out that painting.
void TPDFCanvasOutput::PaintText(const TPDFGraphicsState &st) {
    const int mode = st.RenderMode;
    const bool fill = (mode == 0 || mode == 2 || mode == 4 || mode == 6) && !st.FillIsPattern();
    const bool stroke = (mode == 1 || mode == 2 || mode == 5 || mode == 6) && !st.StrokeIsPattern();
    if (fill)
        ApplyFillState(FillPaint(st), kNonZeroRule);
    if (stroke)
        ApplyStrokeState(StrokePaint(st), StrokeStyle(st), st.CTM);
    if (fill && stroke)
        canvas_.FillStrokePath();
    else if (fill)
        canvas_.FillPath();
    else if (stroke)
        canvas_.StrokePath();
}

}  // namespace pdf
