// Patterns and shadings in the content interpreter: the Pattern resources; sh; fills, strokes and
// text painted with a shading pattern or a tiling pattern. A tiling cell is drawn once per size
// and turn onto a bitmap that the canvas repeats; where no bitmap can be had (a vector output, or a
// cell too large) the cell's content is drawn tile by tile, clipped to the path, within a tile
// budget.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/objects/objects.h"
#include "pdf/objects/resolver.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/paint/number_array.h"
#include "pdf/render/paint/shading.h"
#include "pdf/render/paint/object_lookup.h"
#include "pdf/render/paint/stroke_outline.h"
#include "platform/scope_exit.h"

namespace pdf {

namespace {

// A tiling pattern's cell in device pixels: the bitmap one step wide and high that repeats, and
// the bitmap of the cell's box drawn once and wrapped into it.
struct CellGeometry {
    int width = 0, height = 0;  // one step, in pixels
    double scaleX = 0, scaleY = 0;  // pixels per pattern unit along the steps
    int boxLeft = 0, boxTop = 0, boxWidth = 0, boxHeight = 0;  // the box, in step pixels
    TPDFMatrix patternToBox;  // pattern space to the box bitmap's pixels (y down)
    TPDFMatrix cellToDevice;  // step pixels to device
};

// The geometry of the cell at its pattern matrix; false when it has no size or is beyond the
// bitmap bound.
bool cellGeometry(const TPDFTiling &t, std::int64_t maxPixels, CellGeometry &g) {
    const TPDFMatrix &m = t.ctm;
    const double xStep = std::fabs(t.xStep), yStep = std::fabs(t.yStep);
    const double across = std::hypot(m.a, m.b) * xStep, down = std::hypot(m.c, m.d) * yStep;
    // Whole pixels per step, so that the wrapped cell meets itself exactly; a step under a pixel
    // becomes one pixel of the cell's average.
    const double width = std::max(1.0, std::ceil(across - 1e-6)), height = std::max(1.0, std::ceil(down - 1e-6));
    if (!(across > 0 && down > 0) || width * height > static_cast<double>(maxPixels))
        return false;
    g.width = static_cast<int>(width);
    g.height = static_cast<int>(height);
    g.scaleX = g.width / xStep;
    g.scaleY = g.height / yStep;
    const double left = std::floor(t.bbox[0] * g.scaleX), right = std::ceil(t.bbox[2] * g.scaleX);
    const double top = std::floor(-t.bbox[3] * g.scaleY), bottom = std::ceil(-t.bbox[1] * g.scaleY);
    if (!(right > left && bottom > top) || (right - left) * (bottom - top) > static_cast<double>(maxPixels) ||
        std::fabs(left) > 1e9 || std::fabs(top) > 1e9)
        return false;
    g.boxLeft = static_cast<int>(left);
    g.boxTop = static_cast<int>(top);
    g.boxWidth = static_cast<int>(right - left);
    g.boxHeight = static_cast<int>(bottom - top);
    g.patternToBox = {g.scaleX, 0, 0, -g.scaleY, -left, -top};
    g.cellToDevice = MatrixProduct({1 / g.scaleX, 0, 0, -1 / g.scaleY, 0, 0}, m);
    return true;
}

// Wraps the box bitmap into the step bitmap: each box pixel lands on its place modulo the step,
// over what neighbouring cells left there (straight alpha, source over).
void wrapInto(const TPDFBitmap &box, const CellGeometry &g, TPDFBitmap &cell) {
    const auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    for (int y = 0; y < box.Height(); ++y) {
        const std::uint8_t *in = box.Row(y);
        std::uint8_t *row = cell.Row(wrap(y + g.boxTop, g.height));
        for (int x = 0; x < box.Width(); ++x, in += 4) {
            const int sa = in[3];
            if (sa == 0)
                continue;
            std::uint8_t *out = row + 4 * wrap(x + g.boxLeft, g.width);
            const int da = out[3];
            if (sa == 255 || da == 0) {
                std::memcpy(out, in, 4);
                continue;
            }
            const double s = sa / 255.0, d = da / 255.0 * (1 - s), a = s + d;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(std::lround((in[c] * s + out[c] * d) / a));
            out[3] = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    }
}

// The device box of a path's points: left, top, right, bottom; nothing for a path without a finite point.
std::optional<std::array<double, 4>> deviceBox(const TPDFPath &path) {
    std::optional<std::array<double, 4>> box;
    path.ForEachSegment([&](const TPDFPathSegment &segment) {
        for (std::size_t i = 0; i < TPDFPath::PointCount(segment.verb); ++i) {
            const TPDFPoint &d = segment.points[i].device;
            if (!std::isfinite(d.x) || !std::isfinite(d.y))
                continue;
            if (!box)
                box = std::array<double, 4>{d.x, d.y, d.x, d.y};
            auto &b = *box;
            b = {std::min(b[0], d.x), std::min(b[1], d.y), std::max(b[2], d.x), std::max(b[3], d.y)};
        }
    });
    return box;
}

// The same, a stroke's reach added; false when it has none.
bool deviceBox(const TPDFPath &path, double reach, double (&box)[4]) {
    const auto found = deviceBox(path);
    if (!found)
        return false;
    const auto &b = *found;
    box[0] = b[0] - reach;
    box[1] = b[1] - reach;
    box[2] = b[2] + reach;
    box[3] = b[3] + reach;
    return true;
}

void intersect(std::array<double, 4> &box, const std::array<double, 4> &other) {
    box = {std::max(box[0], other[0]), std::max(box[1], other[1]), std::min(box[2], other[2]),
           std::min(box[3], other[3])};
}

}  // namespace

std::array<double, 4> TPDFContentInterpreter::OutputBounds() const {
    // Without an output size the box is capped where a picture can still be made.
    constexpr double kFar = TPDFBitmap::kMaxSide;
    const double width = context_.OutputWidth, height = context_.OutputHeight;
    return {width > 0 ? 0 : -kFar, height > 0 ? 0 : -kFar, width > 0 ? width : kFar, height > 0 ? height : kFar};
}

void TPDFContentInterpreter::NarrowClipBox(TPDFGraphicsState &state, const TPDFPath &path) {
    const auto box = deviceBox(path);
    intersect(state.ClipBox, box ? *box : std::array<double, 4>{0, 0, 0, 0});
}

TPDFContentInterpreter::TPattern TPDFContentInterpreter::FindPattern(std::string_view name) {
    TPattern pattern;
    const TResource resource = Resource("Pattern", name);
    pattern.entry = resource.entry;
    pattern.object = resource.object;
    if (const auto *stream = pdf_cast<TPDFStream>(resource.object))
        pattern.dict = &stream->Dictionary();
    else
        pattern.dict = pdf_cast<TPDFDictionary>(resource.object);
    if (const auto *type = pdf_cast<TPDFNumeric>(ResolvedValue(pattern.dict, "PatternType")))
        pattern.type = static_cast<int>(std::clamp<std::int64_t>(type->AsInteger(), 0, 3));
    return pattern;
}

std::shared_ptr<TPDFShading> TPDFContentInterpreter::ShadingOf(TPDFObject *entry) {
    TPDFObject *object = ResolveObject(entry, context_.OnResolve);
    if (!object)
        return nullptr;
    const auto found = context_.Caches.Shadings.find(object);
    if (found != context_.Caches.Shadings.end())
        return found->second;
    std::string error;
    std::shared_ptr<TPDFShading> shading =
        TPDFShading::Load(object, pdf_cast<TPDFIndRef>(entry), context_.OnResolve, context_.OnBeforeStream,
                          context_.OnAfterStream, Colors(), error, [this](std::int64_t work) { CountWork(work); });
    if (!shading)
        Warn("a shading is not drawn: " + error);
    context_.Caches.Shadings.emplace(object, shading);
    return shading;
}

std::shared_ptr<const TPDFPatternShading> TPDFContentInterpreter::PatternShadingOf(const TPattern &pattern) {
    if (pattern.type != 2)
        return nullptr;
    auto result = std::make_shared<TPDFPatternShading>();
    result->shading = ShadingOf(pattern.dict->GetValue("Shading"));
    if (!result->shading)
        return nullptr;
    result->object = ResolveObject(pattern.dict->GetValue("Shading"), context_.OnResolve);
    // Pattern space is the space the content started in, whatever cm did since.
    TPDFMatrix matrix;
    ReadMatrix(ResolvedValue(pattern.dict, "Matrix"), matrix);
    result->ctm = MatrixProduct(matrix, frame().base);
    result->bounds = OutputBounds();
    result->work = [this](std::int64_t work) { CountWork(work); };
    if (const auto *gs = pdf_cast<TPDFDictionary>(ResolvedValue(pattern.dict, "ExtGState")))
        if (const auto *ca = pdf_cast<TPDFNumeric>(ResolvedValue(gs, "ca")))
            result->alpha = std::clamp(ca->GetValue(), 0.0, 1.0);
    return result;
}

void TPDFContentInterpreter::OpShading(std::string_view) {
    const std::string_view name = frame().operands.PopOperand();
    if (Hidden())
        return;
    const TResource resource = Resource("Shading", name);
    const bool isShading = pdf_cast<TPDFDictionary>(resource.object) || pdf_cast<TPDFStream>(resource.object);
    const TPDFGraphicsState &st = frame().state;
    PaintShadingOver(isShading ? ShadingOf(resource.entry) : nullptr, isShading ? resource.object : nullptr, st.CTM,
                     st.FillAlpha, nullptr, kNonZeroRule, false);
}

void TPDFContentInterpreter::PaintPatternShading(const TPDFPatternShading &pattern, const TPDFPath &area, int rule) {
    PaintShadingOver(pattern.shading, pattern.object, pattern.ctm, pattern.alpha * frame().state.FillAlpha, &area,
                     rule, true);
}

void TPDFContentInterpreter::StrokePatternShading(const TPDFPatternShading &pattern, bool close) {
    const TPDFGraphicsState &st = frame().state;
    const TPDFPoint p0 = TransformPoint(0, 0), p1 = TransformPoint(0, OnePixelWidth(st.LineWidth));
    const double width = PointDistance(p0, p1);
    const TPDFPath outline = StrokeOutline(frame().path, close, std::isfinite(width) ? width : 1, st.LineCap);
    PaintShadingOver(pattern.shading, pattern.object, pattern.ctm, pattern.alpha * st.StrokeAlpha, &outline,
                     kNonZeroRule, true, &frame().path, close);
}

void TPDFContentInterpreter::PaintShadingOver(const std::shared_ptr<TPDFShading> &shading, const TPDFObject *object,
                                              const TPDFMatrix &ctm, double alpha, const TPDFPath *area, int rule,
                                              bool background, const TPDFPath *stroked, bool closeStroke) {
    TPDFShadingPaint paint;
    paint.stream = pdf_cast<TPDFStream>(object);
    paint.shading = paint.stream ? &paint.stream->Dictionary() : pdf_cast<TPDFDictionary>(object);
    paint.source = shading.get();
    paint.held = shading;
    paint.ctm = ctm;
    paint.userCtm = frame().state.CTM;
    paint.stroked = stroked;
    paint.closeStroke = closeStroke;
    paint.alpha = alpha;
    paint.area = area;
    paint.fillRule = rule;
    paint.background = background;
    std::array<double, 4> box = frame().state.ClipBox;
    intersect(box, OutputBounds());
    if (area) {
        const auto areaBox = deviceBox(*area);
        intersect(box, areaBox ? *areaBox : std::array<double, 4>{0, 0, 0, 0});
    }
    if (shading && shading->BBox()) {
        const auto &b = *shading->BBox();
        const TPDFPoint corners[4] = {pdf::TransformPoint(ctm, {b[0], b[1]}), pdf::TransformPoint(ctm, {b[2], b[1]}),
                                      pdf::TransformPoint(ctm, {b[0], b[3]}), pdf::TransformPoint(ctm, {b[2], b[3]})};
        const auto [left, right] = std::minmax({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
        const auto [top, bottom] = std::minmax({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
        intersect(box, {left, top, right, bottom});
    }
    std::copy(box.begin(), box.end(), paint.box);
    const double pixels = std::max(0.0, box[2] - box[0]) * std::max(0.0, box[3] - box[1]);
    if (shading && pixels > 0) {
        // Setting the picture's pixels and drawing it cost as an image of that size does.
        CountWork(1 + PixelWork(pixels, kImagePixelsPerWork));
        paint.work = [this](std::int64_t work) { CountWork(work); };
    }
    const bool layered = frame().state.Composites() && BeginMark(paint.box);
    output_->PaintShading(paint);
    if (layered)
        output_->EndGroup();
}

void TPDFContentInterpreter::SetPatternFromOperands(bool fill) {
    Frame &f = frame();
    TPDFGraphicsState &st = f.state;
    const std::string name(f.operands.PopOperand());
    TPDFPatternColor &color = fill ? st.FillPattern : st.StrokePattern;
    // An uncoloured pattern's colour comes first, in the space under the Pattern space.
    if (!color.space.empty()) {
        std::string &space = fill ? st.FillColorSpace : st.StrokeColorSpace;
        space = color.space;
        const platform::ScopeExit back([&space] { space = kPatternSpace; });
        SetColorFromOperands(fill);
    }
    // One lookup serves both kinds: a tiling pattern is painted from the resource when used, a
    // shading pattern's shading is read now.
    const TPattern pattern = FindPattern(name);
    color.pattern = pattern.object;
    color.reference = pattern.entry;
    color.base = f.base;
    (fill ? st.FillShading : st.StrokeShading) = PatternShadingOf(pattern);
}

void TPDFContentInterpreter::PaintGlyphsWithPattern(const TPDFGlyphRun &run) {
    const TPDFGraphicsState &st = frame().state;
    const int mode = run.shown.renderMode;
    const bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
    // (The output paints a shading pattern into the glyphs itself.)
    if (!fills || !st.FillIsPattern() || st.FillShading || run.glyphs.empty() || !run.shown.rasterizer ||
        run.shown.type3)
        return;
    // The glyphs' em squares, generously: the pattern is painted over them, clipped to the outlines.
    TPDFPath area;
    for (const TPDFShownGlyph &glyph : run.glyphs)
        for (const TPDFPoint corner : {TPDFPoint{-1000, -1000}, {2000, -1000}, {-1000, 2000}, {2000, 2000}}) {
            const TPDFPoint p = pdf::TransformPoint(glyph.matrix, corner);
            area.Add(area.Empty() ? TPDFPathVerb::Move : TPDFPathVerb::Line, {{p, p}});
        }
    double box[4];
    if (!deviceBox(area, 0, box))
        return;
    // The corners in user space too, for an output that writes paths there.
    TPDFMatrix toUser;
    if (!MatrixInvert(toUser, st.CTM))
        return;
    const auto corner = [&toUser](double x, double y) {
        return TPDFPathPoint{pdf::TransformPoint(toUser, {x, y}), {x, y}};
    };
    TPDFPath rectangle;
    rectangle.Begin();
    rectangle.Add(TPDFPathVerb::Rectangle,
                  {corner(box[0], box[1]), corner(box[2], box[1]), corner(box[2], box[3]), corner(box[0], box[3])});
    const int saved = output_->SaveState(st);
    const platform::ScopeExit restore([this, saved] { output_->RestoreState(saved, frame().state); });
    if (!output_->ClipToGlyphs(run))
        return;
    TPDFPathPaint paint{rectangle};
    paint.fillRule = kNonZeroRule;
    PaintWithPattern(paint, false);
}

bool TPDFContentInterpreter::PaintWithPattern(TPDFPathPaint paint, bool stroke) {
    const TPDFGraphicsState &st = frame().state;
    paint.ctm = st.CTM;
    paint.fill = FillPaint(st);
    paint.strokeColor = StrokePaint(st);
    paint.style = StrokeStyle(st);
    const TPDFPatternColor &color = stroke ? st.StrokePattern : st.FillPattern;
    // Shading patterns are dictionaries; a tiling pattern is a stream with its cell's content.
    auto *pattern = pdf_cast<TPDFStream>(const_cast<TPDFObject *>(color.pattern));
    // A cell that paints with its own pattern, directly or through others, leaves that part out.
    if (!pattern || formsInProgress_.contains(pattern))
        return false;
    const TPDFDictionary &dict = pattern->Dictionary();
    const auto number = [&](std::string_view key) {
        const auto *n = pdf_cast<TPDFNumeric>(ResolvedValue(&dict, key));
        return n ? n->GetValue() : 0.0;
    };
    TPDFTiling tiling;
    TPDFMatrix matrix;
    if (number("PatternType") != 1 || !ExactNumbers(ResolvedValue(&dict, "BBox"), 4, tiling.bbox))
        return false;
    tiling.xStep = number("XStep");
    tiling.yStep = number("YStep");
    tiling.paintType = number("PaintType") == 2 ? 2 : 1;
    if (!(std::isfinite(tiling.xStep) && std::isfinite(tiling.yStep) && tiling.xStep != 0 && tiling.yStep != 0))
        return false;
    if (tiling.bbox[0] > tiling.bbox[2])
        std::swap(tiling.bbox[0], tiling.bbox[2]);
    if (tiling.bbox[1] > tiling.bbox[3])
        std::swap(tiling.bbox[1], tiling.bbox[3]);
    ReadMatrix(ResolvedValue(&dict, "Matrix"), matrix);
    tiling.ctm = MatrixProduct(matrix, color.base);
    // What the path covers on the device (a stroke reaches out by its width, its miters further).
    const TPDFPoint p0 = pdf::TransformPoint(paint.ctm, {0, 0}), p1 = pdf::TransformPoint(paint.ctm, {0, paint.style.width});
    const double reach = stroke ? 5 * PointDistance(p0, p1) + 1 : 1;
    double area[4];
    if (!std::isfinite(reach) || !deviceBox(paint.path, reach, area))
        return false;
    if (context_.OutputWidth > 0) {
        area[0] = std::max(area[0], 0.0);
        area[2] = std::min(area[2], context_.OutputWidth);
    }
    if (context_.OutputHeight > 0) {
        area[1] = std::max(area[1], 0.0);
        area[3] = std::min(area[3], context_.OutputHeight);
    }
    if (!(area[2] > area[0] && area[3] > area[1]))
        return false;
    // Blended or masked, the pattern's painting goes on a layer of its own.
    const bool layered = st.Composites() && BeginMark(area);
    const platform::ScopeExit end([this, layered] {
        if (layered)
            output_->EndGroup();
    });
    PaintTiling(paint, stroke, *pattern, tiling, area);
    return true;
}

void TPDFContentInterpreter::PaintTiling(const TPDFPathPaint &paint, bool stroke, TPDFStream &pattern,
                                         const TPDFTiling &tiling, const double (&area)[4]) {
    CellGeometry g;
    if (!cellGeometry(tiling, kMaxCellPixels, g)) {
        PaintTilesOneByOne(paint, stroke, pattern, tiling, area);
        return;
    }
    // The cell depends on the pattern, its size and turn on the device and, uncoloured, its colour.
    const TPDFGraphicsState &st = frame().state;
    const double keyParts[] = {static_cast<double>(g.width), static_cast<double>(g.height), tiling.ctm.a,
                               tiling.ctm.b, tiling.ctm.c, tiling.ctm.d,
                               tiling.paintType == 2 ? static_cast<double>(stroke ? st.StrokeColor : st.FillColor) : -1.0};
    std::string key(reinterpret_cast<const char *>(&keyParts), sizeof keyParts);
    const TPDFStream *identity = &pattern;
    key.append(reinterpret_cast<const char *>(&identity), sizeof identity);
    const TPDFBitmap *cell = context_.Caches.Cells.Find(key);
    if (!cell) {
        TPDFBitmap box(g.boxWidth, g.boxHeight, true);
        box.Fill(0, 0, 0, 0);
        std::unique_ptr<TPDFRenderOutput> cellOutput = box.Empty() ? nullptr : output_->NewCellOutput(box);
        if (!cellOutput) {
            PaintTilesOneByOne(paint, stroke, pattern, tiling, area);
            return;
        }
        {
            // Inside the cell the output is the box bitmap.
            const platform::ScopeExit sized([this, w = context_.OutputWidth, h = context_.OutputHeight] {
                context_.OutputWidth = w;
                context_.OutputHeight = h;
            });
            context_.OutputWidth = g.boxWidth;
            context_.OutputHeight = g.boxHeight;
            DrawPatternCell(pattern, tiling, g.patternToBox, *cellOutput, stroke);
            cellOutput.reset();
        }
        TPDFBitmap tile(g.width, g.height, true);
        tile.Fill(0, 0, 0, 0);
        CountWork(PixelWork(static_cast<double>(g.boxWidth) * g.boxHeight, kImagePixelsPerWork));
        wrapInto(box, g, tile);
        const std::uint64_t bytes = static_cast<std::uint64_t>(tile.Stride()) * tile.Height() + key.size();
        cell = &context_.Caches.Cells.Insert(std::move(key), std::move(tile), bytes);
    }
    // Painting samples the cell for every pixel the path covers, as an image does.
    CountWork(PixelWork((area[2] - area[0]) * (area[3] - area[1]), kImagePixelsPerWork));
    TPDFTilePaint tiles(paint);
    tiles.tiles.cell = cell;
    tiles.tiles.cellToDevice = g.cellToDevice;
    std::copy(std::begin(area), std::end(area), tiles.tiles.area);
    output_->PaintTiles(tiles);
}

void TPDFContentInterpreter::PaintTilesOneByOne(const TPDFPathPaint &paint, bool stroke, TPDFStream &pattern,
                                                const TPDFTiling &tiling, const double (&area)[4]) {
    // A pattern matrix that flattens the plane leaves nothing to see. Clipping to a stroke's
    // outline is beyond most outputs: such a stroke is left out there.
    TPDFMatrix toPattern;
    if (!MatrixInvert(toPattern, tiling.ctm))
        return;
    // The tiles whose box meets the area, in the lattice of the steps.
    double left = INFINITY, bottom = INFINITY, right = -INFINITY, top = -INFINITY;
    for (const TPDFPoint corner : {TPDFPoint{area[0], area[1]}, {area[2], area[1]}, {area[0], area[3]}, {area[2], area[3]}}) {
        const TPDFPoint p = pdf::TransformPoint(toPattern, corner);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    const double xStep = std::fabs(tiling.xStep), yStep = std::fabs(tiling.yStep);
    const double firstX = std::floor((left - tiling.bbox[2]) / xStep) + 1, lastX = std::ceil((right - tiling.bbox[0]) / xStep) - 1;
    const double firstY = std::floor((bottom - tiling.bbox[3]) / yStep) + 1, lastY = std::ceil((top - tiling.bbox[1]) / yStep) - 1;
    const double count = std::max(0.0, lastX - firstX + 1) * std::max(0.0, lastY - firstY + 1);
    if (!std::isfinite(count) || count > tileShare_) {
        Warn("a tiling pattern of more than " + std::to_string(static_cast<int>(kMaxTilesOneByOne)) +
             " tiles left out");
        return;
    }
    const TPDFGraphicsState &st = frame().state;
    const int saved = output_->SaveState(st);
    const platform::ScopeExit restore([this, saved] { output_->RestoreState(saved, frame().state); });
    if (stroke) {
        if (!output_->ClipToStroke(paint)) {
            Warn("a stroke with a tiling pattern left out on this output");
            return;
        }
    } else {
        TPDFPathPaint clip{paint.path};
        clip.clipRule = paint.fillRule;
        clip.endsOnly = true;
        SendPath(clip);
    }
    const platform::ScopeExit share([this, kept = tileShare_] { tileShare_ = kept; });
    tileShare_ /= std::max(count, 1.0);
    for (double j = firstY; j <= lastY; ++j)
        for (double i = firstX; i <= lastX; ++i)
            DrawPatternCell(pattern, tiling, MatrixProduct(MatrixTranslation(i * xStep, j * yStep), tiling.ctm),
                            *output_, stroke);
}

void TPDFContentInterpreter::DrawPatternCell(TPDFStream &pattern, const TPDFTiling &tiling, const TPDFMatrix &matrix,
                                             TPDFRenderOutput &output, bool stroke) {
    // A pattern whose cell paints with itself, directly or through others, is drawn once only.
    if (frames_.size() >= kMaxNesting || formsInProgress_.contains(&pattern))
        return;
    CountWork(kFormWork);
    const TPDFGraphicsState &outer = frame().state;
    const auto *reference = pdf_cast<TPDFIndRef>(const_cast<TPDFObject *>((stroke ? outer.StrokePattern : outer.FillPattern).reference));
    // The cell starts from the initial state; an uncoloured one paints only in the pattern's colour.
    TPDFGraphicsState start;
    if (tiling.paintType == 2) {
        start.FillColor = start.StrokeColor = stroke ? outer.StrokeColor : outer.FillColor;
        start.FillPSColor = start.StrokePSColor = stroke ? outer.StrokePSColor : outer.FillPSColor;
    }
    auto *resources = pdf_cast<TPDFDictionary>(ResolvedValue(&pattern.Dictionary(), "Resources"));
    if (!resources)
        resources = frame().resources;
    const platform::ScopeExit restore([this, keptOutput = output_, keptMatrix = deviceMatrix_,
                                       keptStructure = structure_, &pattern] {
        if (output_ != keptOutput)
            ForgetMasksOf(output_);
        output_ = keptOutput;
        deviceMatrix_ = keptMatrix;
        structure_ = keptStructure;
        formsInProgress_.erase(&pattern);
    });
    formsInProgress_.insert(&pattern);
    output_ = &output;
    deviceMatrix_ = matrix;
    structure_ = &pattern.Owner();
    std::string content;
    try {
        content = ContentText(&pattern, reference);
        CountWork(static_cast<std::int64_t>(content.size() / 16));
    } catch (const std::exception &e) {
        errorText_ = std::string("Rendering exception: ") + e.what() + "\r\nToken position 1";
        return;
    }
    // The cell paints nothing outside its box. An output that writes paths in user space places
    // the cell's space relative to the space the pattern paints in.
    const int saved = output.SaveState(start);
    TPDFMatrix toUser;
    if (MatrixInvert(toUser, outer.CTM))
        output.Concat(MatrixProduct(matrix, toUser), start);
    TPDFPath outline;
    outline.Begin();
    outline.Add(TPDFPathVerb::Rectangle,
                {PathPoint(tiling.bbox[0], tiling.bbox[1]), PathPoint(tiling.bbox[2], tiling.bbox[1]),
                 PathPoint(tiling.bbox[2], tiling.bbox[3]), PathPoint(tiling.bbox[0], tiling.bbox[3])});
    TPDFPathPaint clip{outline};
    clip.clipRule = kNonZeroRule;
    clip.endsOnly = true;
    clip.ctm = matrix;
    output.PaintPath(clip);
    Interpret(content, resources, &start, false, tiling.paintType == 2);
    output.RestoreState(saved, start);
}

}  // namespace pdf
