// Patterns and shadings in the content interpreter: sh, and fills and strokes in a shading pattern.
#include <algorithm>
#include <cmath>

#include "pdf/objects/objects.h"
#include "pdf/objects/resolver.h"
#include "pdf/render/content_interpreter.h"
#include "pdf/render/number_array.h"
#include "pdf/render/object_lookup.h"
#include "pdf/render/stroke_outline.h"

namespace pdf {

namespace {

// The device box of a path's points: left, top, right, bottom; nothing for a path without a finite point.
std::optional<std::array<double, 4>> deviceBox(const TPDFPath &path) {
    // Stays empty until the first finite point, which seeds all four sides. A path with no finite
    // points gives nothing.
    std::optional<std::array<double, 4>> box;
    path.ForEachSegment([&](const TPDFPathSegment &segment) {
        // PointCount gives how many of the segment's point slots its verb uses, so unused slots
        // are never read.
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

// When the boxes do not overlap, the result has left > right or top > bottom. Later area tests
// read that as empty.
void intersect(std::array<double, 4> &box, const std::array<double, 4> &other) {
    box = {std::max(box[0], other[0]), std::max(box[1], other[1]), std::min(box[2], other[2]),
           std::min(box[3], other[3])};
}

}  // namespace

// For example, OutputWidth 0 and OutputHeight 800 give {-kFar, 0, kFar, 800}.
std::array<double, 4> TPDFContentInterpreter::OutputBounds() const {
    // Without an output size the box is capped where a picture can still be made.
    constexpr double kFar = TPDFBitmap::kMaxSide;
    return {OutputWidth > 0 ? 0 : -kFar, OutputHeight > 0 ? 0 : -kFar, OutputWidth > 0 ? OutputWidth : kFar,
            OutputHeight > 0 ? OutputHeight : kFar};
}

void TPDFContentInterpreter::NarrowClipBox(TPDFGraphicsState &state, const TPDFPath &path) {
    const auto box = deviceBox(path);
    // A path without a finite point cuts the clip down to zero area, so nothing drawn later passes
    // it.
    intersect(state.ClipBox, box ? *box : std::array<double, 4>{0, 0, 0, 0});
}

TPDFContentInterpreter::TPattern TPDFContentInterpreter::FindPattern(std::string_view name) {
    TPattern pattern;
    const TResource resource = Resource("Pattern", name);
    pattern.entry = resource.entry;
    pattern.object = resource.object;
    // A stream pattern keeps its keys in its stream dictionary, while other patterns are read as
    // plain dictionaries. A resource that is neither leaves dict null.
    if (const auto *stream = pdf_cast<TPDFStream>(resource.object))
        pattern.dict = &stream->Dictionary();
    else
        pattern.dict = pdf_cast<TPDFDictionary>(resource.object);
    if (const auto *type = pdf_cast<TPDFNumeric>(ResolvedValue(pattern.dict, "PatternType")))
        pattern.type = static_cast<int>(std::clamp<std::int64_t>(type->AsInteger(), 0, 3));
    return pattern;
}

std::shared_ptr<TPDFShading> TPDFContentInterpreter::ShadingOf(TPDFObject *entry) {
    TPDFObject *object = ResolveObject(entry, OnResolve);
    if (!object)
        return nullptr;
    // Shadings are cached by their resolved object, so each is loaded once per interpreter. A
    // failed load caches nullptr too, so its warning is given only once.
    const auto found = shadings_.find(object);
    if (found != shadings_.end())
        return found->second;
    std::string error;
    std::shared_ptr<TPDFShading> shading = TPDFShading::Load(object, pdf_cast<TPDFIndRef>(entry), OnResolve,
                                                             OnBeforeStream, OnAfterStream, Colors(), error);
    if (!shading)
        Warn("a shading is not drawn: " + error);
    shadings_.emplace(object, shading);
    return shading;
}

std::shared_ptr<const TPDFPatternShading> TPDFContentInterpreter::PatternShadingOf(std::string_view name) {
    const TPattern pattern = FindPattern(name);
    // Only PatternType 2 carries a shading here; any other type gives nullptr.
    if (pattern.type != 2)
        return nullptr;
    auto result = std::make_shared<TPDFPatternShading>();
    result->shading = ShadingOf(pattern.dict->GetValue("Shading"));
    if (!result->shading)
        return nullptr;
    // Pattern space is the space the content started in, whatever cm did since.
    TPDFMatrix matrix;
    ReadMatrix(ResolvedValue(pattern.dict, "Matrix"), matrix);
    // The pattern matrix is combined with the frame's base matrix, not the current CTM.
    result->ctm = MatrixProduct(matrix, frame().base);
    result->bounds = OutputBounds();
    // The callback holds this, so the result must not be used after the interpreter is gone.
    result->work = [this](std::int64_t work) { CountWork(work); };
    // Only the pattern ExtGState's ca is read, clamped to 0..1. It later multiplies the fill or
    // stroke alpha.
    if (const auto *gs = pdf_cast<TPDFDictionary>(ResolvedValue(pattern.dict, "ExtGState")))
        if (const auto *ca = pdf_cast<TPDFNumeric>(ResolvedValue(gs, "ca")))
            result->alpha = std::clamp(ca->GetValue(), 0.0, 1.0);
    return result;
}

void TPDFContentInterpreter::OpShading(std::string_view) {
    const std::string_view name = frame().operands.PopOperand();
    const TResource resource = Resource("Shading", name);
    // A name that is neither a dictionary nor a stream still reaches PaintShadingOver, with a null
    // shading and object. The output then gets a paint with a null source.
    const bool isShading = pdf_cast<TPDFDictionary>(resource.object) || pdf_cast<TPDFStream>(resource.object);
    const TPDFGraphicsState &st = frame().state;
    // sh paints with the current CTM and fill alpha, with no area (only the clip bounds it) and
    // with background false.
    PaintShadingOver(isShading ? ShadingOf(resource.entry) : nullptr, isShading ? resource.object : nullptr, st.CTM,
                     st.FillAlpha, nullptr, kNonZeroRule, false);
}

void TPDFContentInterpreter::PaintPatternShading(const TPDFPatternShading &pattern, const TPDFPath &area, int rule) {
    // The pattern alpha and the state's fill alpha multiply: 0.5 and 0.8 give 0.4.
    PaintShadingOver(pattern.shading, nullptr, pattern.ctm, pattern.alpha * frame().state.FillAlpha, &area, rule,
                     true);
}

void TPDFContentInterpreter::StrokePatternShading(const TPDFPatternShading &pattern, bool close) {
    const TPDFGraphicsState &st = frame().state;
    // The line width is measured in device space as the length of a vertical segment of that width
    // mapped through the CTM. A length that is not finite falls back to 1.
    const TPDFPoint p0 = TransformPoint(0, 0), p1 = TransformPoint(0, OnePixelWidth(st.LineWidth));
    const double width = PointDistance(p0, p1);
    // The stroke is turned into an outline, so the shading can be painted inside it with the
    // nonzero rule.
    const TPDFPath outline = StrokeOutline(frame().path, close, std::isfinite(width) ? width : 1, st.LineCap);
    PaintShadingOver(pattern.shading, nullptr, pattern.ctm, pattern.alpha * st.StrokeAlpha, &outline, kNonZeroRule,
                     true);
}

void TPDFContentInterpreter::PaintShadingOver(const std::shared_ptr<TPDFShading> &shading, const TPDFObject *object,
                                              const TPDFMatrix &ctm, double alpha, const TPDFPath *area, int rule,
                                              bool background) {
    TPDFShadingPaint paint;
    paint.stream = pdf_cast<TPDFStream>(object);
    paint.shading = paint.stream ? &paint.stream->Dictionary() : pdf_cast<TPDFDictionary>(object);
    paint.source = shading.get();
    paint.ctm = ctm;
    paint.alpha = alpha;
    paint.area = area;
    paint.fillRule = rule;
    paint.background = background;
    // The painted box is the clip box cut by the output bounds, the area's device box and the
    // shading's mapped BBox. An area without finite points cuts it to nothing.
    std::array<double, 4> box = frame().state.ClipBox;
    intersect(box, OutputBounds());
    if (area) {
        const auto areaBox = deviceBox(*area);
        intersect(box, areaBox ? *areaBox : std::array<double, 4>{0, 0, 0, 0});
    }
    if (shading && shading->BBox()) {
        const auto &b = *shading->BBox();
        // All four corners are mapped, because under rotation or skew any one of them can be the
        // extreme.
        const TPDFPoint corners[4] = {pdf::TransformPoint(ctm, {b[0], b[1]}), pdf::TransformPoint(ctm, {b[2], b[1]}),
                                      pdf::TransformPoint(ctm, {b[0], b[3]}), pdf::TransformPoint(ctm, {b[2], b[3]})};
        const auto [left, right] = std::minmax({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
        const auto [top, bottom] = std::minmax({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
        intersect(box, {left, top, right, bottom});
    }
    std::copy(box.begin(), box.end(), paint.box);
    // Negative spans count as zero, so a disjoint box is charged nothing and gets no work
    // callback.
    const double pixels = std::max(0.0, box[2] - box[0]) * std::max(0.0, box[3] - box[1]);
    if (shading && pixels > 0) {
        // Setting the picture's pixels and drawing it cost as an image of that size does.
        CountWork(1 + PixelWork(pixels, kImagePixelsPerWork));
        paint.work = [this](std::int64_t work) { CountWork(work); };
    }
    // A group is opened only when the state composites and BeginMark succeeds, and EndGroup is
    // called only in that case.
    const bool layered = frame().state.Composites() && BeginMark(paint.box);
    output_->PaintShading(paint);
    if (layered)
        output_->EndGroup();
}

}  // namespace pdf
