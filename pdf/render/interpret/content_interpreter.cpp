/*
 * Interprets content streams token by token. Each page, form or glyph procedure gets a Frame
 * holding its text, read position, operand stack, path, graphics state and save stack, and the
 * operator handlers work on the top frame. Painting, state changes and placements go to the
 * current TPDFRenderOutput. Nested content (forms, Type 3 glyphs) pushes a frame that inherits the
 * drawing frame's state and resources, up to kMaxNesting. Every token, fill, stroke, clip and
 * glyph is charged to the context's work budget, and an overrun throws. Those exceptions become
 * errorText_ in the page's or form's Interpret, while in glyph procedures they reach the caller's
 * frame.
 */
#include "pdf/render/interpret/content_interpreter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <string>

#include "pdf/objects/objects.h"
#include "pdf/render/interpret/content_tokenizer.h"
#include "pdf/render/paint/object_lookup.h"
#include "platform/exceptions.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

namespace pdf {

TPDFContentInterpreter::TPDFContentInterpreter(TPDFRenderContext &context) : context_(context) {}
TPDFContentInterpreter::~TPDFContentInterpreter() = default;

// ---- Objects ---------------------------------------------------------------------------------

TPDFObject *TPDFContentInterpreter::ResolvedValue(const TPDFDictionary *dict, std::string_view key) const {
    // A null dictionary gives null. Otherwise the value is resolved through the context's
    // OnResolve, so a reference comes back as the object it names.
    return dict ? ResolveObject(dict->GetValue(key), context_.OnResolve) : nullptr;
}

// The first dictionary up the Parent chain that has the key wins. For example, a page without
// Resources takes those of its page tree node.
TPDFObject *TPDFContentInterpreter::GetInheritedValue(const TPDFDictionary *dict, std::string_view key) const {
    // Parent chains are followed only so far, so one that loops back ends.
    for (int depth = 0; dict && depth < 64; ++depth) {
        if (TPDFObject *value = ResolvedValue(dict, key))
            return value;
        // A Parent that is missing or is not a dictionary ends the walk with null.
        dict = pdf_cast<TPDFDictionary>(ResolvedValue(dict, "Parent"));
    }
    return nullptr;
}

// Lookups are cached per frame under "category/name", for example "ExtGState/GS1". A name the
// resources lack is cached as an empty TResource, so asking again skips the dictionary.
TPDFContentInterpreter::TResource TPDFContentInterpreter::Resource(std::string_view category, std::string_view name) {
    Frame &f = frame();
    std::string key(category);
    key += '/';
    key += WithoutSlash(name);
    const auto found = f.named.find(key);
    if (found != f.named.end())
        return found->second;
    TResource resource;
    // entry keeps the value as written, which may be a reference, and object keeps what it
    // resolves to.
    if (const auto *dict = pdf_cast<TPDFDictionary>(ResolvedValue(f.resources, category))) {
        resource.entry = dict->GetValue(WithoutSlash(name));
        resource.object = ResolveObject(resource.entry, context_.OnResolve);
    }
    f.named.emplace(std::move(key), resource);
    return resource;
}

// ---- Interpretation --------------------------------------------------------------------------

std::string TPDFContentInterpreter::ContentText(TPDFObject *object, const TPDFIndRef *reference) {
    // The parts of a page together stay within kMaxContentBytes; a part past what is left is a
    // decompression bomb, and the page fails instead of holding it.
    std::size_t left = kMaxContentBytes;
    // Anything that is not a stream gives empty text. Each stream is decoded with what is left of
    // the budget as its limit, and passed tells that the stream went beyond it.
    auto decoded = [this, &left](const TPDFObject *obj) {
        const auto *stream = pdf_cast<TPDFStream>(obj);
        if (!stream)
            return std::string();
        bool passed = false;
        std::string data = stream->GetDecodedData(TPDFStream::Truncated::KeepPrefix, left, passed);
        if (passed) {
            contentTooLarge_ = true;
            throw platform::Exception("the content passes " + std::to_string(kMaxContentBytes) + " bytes decoded");
        }
        // The min keeps left from wrapping below zero.
        left -= std::min(left, data.size());
        return data;
    };
    // A page's Contents may be one stream or an array of streams. The parts are joined into one
    // text, so that a token may not span two parts except across the added line feed.
    if (auto *page = pdf_cast<TPDFDictionary>(object)) {
        TPDFObject *contents = ResolvedValue(page, "Contents");
        if (const auto *parts = pdf_cast<TPDFArray>(contents)) {
            // A line feed between the parts, so that the last token of one and the first of the
            // next stay two tokens.
            std::string text;
            for (int i = 0; i < parts->GetCount(); ++i) {
                if (i > 0)
                    text += '\n';
                text += decoded(ResolveObject(parts->GetItem(i), context_.OnResolve));
            }
            return text;
        }
        return decoded(contents);
    }
    // Something other than a page is decoded only when it came through a reference. A bare object
    // gives empty content.
    return reference ? decoded(object) : std::string();
}

void TPDFContentInterpreter::InterpretContent(TPDFRenderOutput &output, TPDFObject *object,
                                              const TPDFIndRef *reference) {
    InterpretWith(output, object, reference);
}

void TPDFContentInterpreter::InterpretWith(TPDFRenderOutput &output, TPDFObject *object,
                                           const TPDFIndRef *reference) {
    // Cleared on each call, so the text reports only this content's failure.
    errorText_.clear();
    // Content nested too deep is skipped without an error.
    if (frames_.size() >= kMaxNesting)
        return;
    // The output and the structure owner come back on every exit, exceptions included. When this
    // content drew to another output, for example a group layer, the masks tied to that output are
    // dropped.
    const platform::ScopeExit restore([this, keptOutput = output_, keptStructure = structure_] {
        if (output_ != keptOutput)
            ForgetMasksOf(output_);
        output_ = keptOutput;
        structure_ = keptStructure;
    });
    output_ = &output;
    TPDFDictionary *resources = nullptr;
    if (auto *page = pdf_cast<TPDFDictionary>(object)) {
        resources = pdf_cast<TPDFDictionary>(GetInheritedValue(page, "Resources"));
        // The page's owner becomes the structure in which this content's objects are looked up.
        structure_ = &page->Owner();
    } else if (auto *stream = pdf_cast<TPDFStream>(object)) {
        const TPDFDictionary &dict = stream->Dictionary();
        resources = pdf_cast<TPDFDictionary>(ResolvedValue(&dict, "Resources"));
        // A form without resources of its own uses those of the content that draws it.
        if (!resources && dict.GetTypeName() == "XObject" && !frames_.empty())
            resources = frame().resources;
        structure_ = &stream->Owner();
    } else {
        return;
    }
    // A form carries on with the state of the content that draws it.
    const TPDFGraphicsState *inherit = frames_.empty() ? nullptr : &frame().state;
    std::string content;
    try {
        content = ContentText(object, reference);
        // Decoding and reading it is work too: a small form drawn many times over is not free.
        CountWork(static_cast<std::int64_t>(content.size() / 16));
    } catch (const std::exception &e) {
        // Decoding fails before any token is read, so the reported position is always 1.
        errorText_ = std::string("Rendering exception: ") + e.what() + "\r\nToken position 1";
        return;
    }
    // Page and form content is not a glyph procedure and keeps the colour it sets.
    Interpret(content, resources, inherit, false);
}

// The procedure runs with the device matrix set to the glyph matrix, so its coordinates land
// through that glyph's placement. On exit the masks of the glyph's output are always dropped, and
// the outer device matrix comes back.
void TPDFContentInterpreter::InterpretGlyph(TPDFRenderOutput &output, std::string_view procedure,
                                            TPDFDictionary *resources, const TPDFMatrix &glyphMatrix) {
    if (frames_.size() >= kMaxNesting)
        return;
    const platform::ScopeExit restore([this, keptOutput = output_, keptMatrix = deviceMatrix_] {
        ForgetMasksOf(output_);
        output_ = keptOutput;
        deviceMatrix_ = keptMatrix;
    });
    output_ = &output;
    deviceMatrix_ = glyphMatrix;
    const TPDFGraphicsState *inherit = frames_.empty() ? nullptr : &frame().state;
    // A glyph procedure without resources of its own uses those of the content showing the text.
    if (!resources && !frames_.empty())
        resources = frame().resources;
    Interpret(procedure, resources, inherit, true);
}

// The new frame copies the inherited state but zeroes CanvasState, because the output's saved
// states belong to the outer frame. CTM and base start from the current device matrix. The
// starting state goes onto the save stack first, so one unmatched Q returns to it, and any further
// unmatched Q finds the stack empty and does nothing.
void TPDFContentInterpreter::Interpret(std::string_view content, TPDFDictionary *resources,
                                       const TPDFGraphicsState *inherit, bool glyph, bool colorLocked) {
    auto f = std::make_unique<Frame>();
    f->content = content;
    f->resources = resources;
    if (inherit) {
        f->state = *inherit;
        f->state.CanvasState = 0;
    }
    f->state.CTM = deviceMatrix_;
    f->base = deviceMatrix_;
    f->stack.push_back(f->state);
    f->glyph = glyph;
    f->colorLocked = colorLocked;
    frames_.push_back(std::move(f));
    // Pops the frame on every exit, so frame() again names the drawing content's frame.
    const platform::ScopeExit popFrame([this] { frames_.pop_back(); });
    // Glyph procedures catch nothing: an error ends the text's content with the outer frame's
    // position.
    if (glyph) {
        Run();
        HandOverUnfinishedPath();
        return;
    }
    // An error stops reading, but what was drawn so far stays. The token position tells where
    // reading stopped.
    try {
        Run();
    } catch (const std::exception &e) {
        errorText_ = std::string("Rendering exception: ") + e.what() + "\r\nToken position " +
                     std::to_string(Position());
    }
    // Runs even after an error, so that a pending clip or path still reaches the output. If it
    // fails too, the first error is the one reported.
    try {
        HandOverUnfinishedPath();
    } catch (const std::exception &e) {
        if (errorText_.empty())
            errorText_ = std::string("Rendering exception: ") + e.what() + "\r\nToken position " +
                         std::to_string(Position());
    }
}

// A path or clip left without a painting operator at the end of the content is sent marked
// unfinished. SendPath passes such paths straight to the output, which may set the clip but paints
// nothing. Afterwards the frame holds no path and no pending clip.
void TPDFContentInterpreter::HandOverUnfinishedPath() {
    Frame &f = frame();
    if (f.path.Empty() && !f.path.Begun() && f.clipRule == kNoFill)
        return;
    TPDFPathPaint rest{f.path};
    rest.clipRule = f.clipRule;
    rest.unfinished = true;
    SendPath(rest);
    f.path.Clear();
    f.clipRule = kNoFill;
}

void TPDFContentInterpreter::CountToken() { CountWork(1); }

// Throws when the budget refuses the work, which ends the current interpretation.
void TPDFContentInterpreter::CountWork(std::int64_t work) {
    if (!TryCountWork(work))
        throw platform::Exception("the page needs more work or time than one render may take");
}

bool TPDFContentInterpreter::TryCountWork(std::int64_t work) noexcept { return context_.Budget.TryCount(work); }

// For example, 2,000,000 pixels at 1000 pixels per work give 2000 work. The clamp keeps negative
// results at 0 and huge ones from overflowing the cast.
std::int64_t TPDFContentInterpreter::PixelWork(double pixels, double pixelsPerWork) {
    return static_cast<std::int64_t>(std::clamp(pixels / pixelsPerWork, 0.0, 1e15));
}

namespace {

// The length of [from, to] inside [0, limit]; the whole length when limit is 0 (unbounded).
double insideSide(double from, double to, double limit) {
    // For example, from -10 to 50 with a limit of 40 counts only 0 to 40, which is 40. An interval
    // wholly outside gives 0.
    if (limit > 0) {
        from = std::max(from, 0.0);
        to = std::min(to, limit);
    }
    return std::max(0.0, to - from);
}

}  // namespace

// The area of the side-by-side square under m, taken as the smaller of its parallelogram area and
// its bounding box cut to the output. A scale of 0.01 with side 1000 gives a 10 by 10 square,
// which is 100 pixels. Infinite or NaN corners charge the whole output.
double TPDFContentInterpreter::CoveredPixels(const TPDFMatrix &m, double side) const {
    const TPDFPoint corners[4] = {pdf::TransformPoint(m, {0, 0}), pdf::TransformPoint(m, {side, 0}),
                                  pdf::TransformPoint(m, {0, side}), pdf::TransformPoint(m, {side, side})};
    const double own = std::fabs(m.a * m.d - m.b * m.c) * side * side;
    if (!std::all_of(std::begin(corners), std::end(corners),
                     [](const TPDFPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); }) ||
        !std::isfinite(own))
        return context_.OutputWidth * context_.OutputHeight;
    const auto [left, right] = std::minmax({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    const auto [top, bottom] = std::minmax({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    return std::min(own, insideSide(left, right, context_.OutputWidth) *
                             insideSide(top, bottom, context_.OutputHeight));
}

std::int64_t TPDFContentInterpreter::CountGlyph(const TPDFMatrix &glyphMatrix, TPDFFontRasterizer &rasterizer,
                                                const std::string &name) {
    // Outputs that do not draw outlines pay 1 per glyph, whatever its shape.
    if (!output_->DrawsGlyphOutlines()) {
        CountWork(1);
        return 1;
    }
    // Each segment is written (metafile, EPS) or set up for the fill and crosses its rows; the em
    // square is about what the fill covers.
    const TPDFShapeCost cost =
        rasterizer.OutlineCost(name, glyphMatrix, context_.OutputWidth, context_.OutputHeight);
    // One for the glyph, its edges as the fill sets them up, and the pixels of the 1000-unit
    // square in glyph space.
    const std::int64_t work =
        1 + EdgeWork(cost, 1, kCrowdedEdges) + PixelWork(CoveredPixels(glyphMatrix, 1000), kFillPixelsPerWork);
    CountWork(work);
    return work;
}

// sides counts how many outlines share the edges: 1 for a fill, 2 for a stroke's two sides.
std::int64_t TPDFContentInterpreter::EdgeWork(const TPDFShapeCost &cost, double sides, double crowdedEdges) {
    // Crossings within one pixel of a row are one for the fill.
    const double crowd = cost.rows > 0 ? std::min(sides * cost.edgeRows / cost.rows, cost.columns) : 0;
    // The segment count is capped at 2^30 so the conversion cannot overflow.
    return static_cast<std::int64_t>(std::min<std::size_t>(cost.segments, 1u << 30)) +
           PixelWork(sides * cost.edgeRows * (1 + crowd / crowdedEdges), kEdgeRowsPerWork);
}

TPDFPathCost TPDFContentInterpreter::PathCost(const TPDFPath &path) const {
    // As ShapeCost, on the device points the path keeps; lengths only within the output.
    const double width = context_.OutputWidth > 0 ? context_.OutputWidth : 1e9;
    const double height = context_.OutputHeight > 0 ? context_.OutputHeight : 1e9;
    TPDFPathCost cost;
    TPDFShapeCost &shape = cost.shape;
    // The box starts inverted, so the first point sets it. A path with no points ends with rows
    // and columns both 0.
    double left = width, right = 0, top = height, bottom = 0;
    TPDFPoint current{0, 0}, start{0, 0};
    // Points are clamped into the output, and a non-finite coordinate is placed at the far edge,
    // so off-page geometry costs no more than its part on the output.
    const auto clamped = [&](const TPDFPoint &d) {
        const TPDFPoint p{std::isfinite(d.x) ? std::clamp(d.x, 0.0, width) : width,
                          std::isfinite(d.y) ? std::clamp(d.y, 0.0, height) : height};
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        return p;
    };
    // Each edge adds its vertical span to edgeRows, its length to length and one segment. Only
    // edges widen the box's rows, while every clamped point widens its columns.
    const auto edge = [&](const TPDFPoint &to) {
        const auto [lo, hi] = std::minmax(current.y, to.y);
        shape.edgeRows += hi - lo;
        top = std::min(top, lo);
        bottom = std::max(bottom, hi);
        cost.length += std::hypot(to.x - current.x, to.y - current.y);
        ++shape.segments;
        current = to;
    };
    path.ForEachSegment([&](const TPDFPathSegment &segment) {
        const TPDFPathPoint *points = segment.points;
        switch (segment.verb) {
        case TPDFPathVerb::Move:
            // A move starts a new subpath and costs no segment.
            current = start = clamped(points[0].device);
            break;
        case TPDFPathVerb::Line:
            edge(clamped(points[0].device));
            break;
        case TPDFPathVerb::Curve:
            // The control polygon bounds the curve, and is about as long.
            for (int i = 0; i < 3; ++i)
                edge(clamped(points[i].device));
            break;
        case TPDFPathVerb::Close:
            // The closing edge is counted even when the subpath already ends at its start, as a
            // zero-length segment.
            edge(start);
            break;
        case TPDFPathVerb::Rectangle:
            current = start = clamped(points[0].device);
            for (int i = 1; i < 4; ++i)
                edge(clamped(points[i].device));
            edge(start);
            break;
        }
    });
    shape.rows = std::max(0.0, bottom - top);
    shape.columns = std::max(0.0, right - left);
    return cost;
}

void TPDFContentInterpreter::CountPaint(const TPDFPath &path, bool fill, bool stroke, bool clip) {
    // A fill sets the pixels of its area: a few large fills cost as much as many tokens. Each fill
    // and clip sets up its edges row by row; a stroke outlines both sides of every segment with
    // the pen, and a dash pattern makes an outline of every dash.
    if (!fill && !stroke && !clip)
        return;
    const TPDFGraphicsState &st = frame().state;
    const TPDFPathCost cost = PathCost(path);
    // Only a fill pays for its area: a clip and a stroke pay for their edges.
    std::int64_t work = fill ? PixelWork(PathPixels(path), kFillPixelsPerWork) : 0;
    if (fill || clip)
        work += EdgeWork(cost.shape, 1, kPathCrowdedEdges);
    if (stroke) {
        // The square root of the determinant is the CTM's average scale: scaling by 2 gives a
        // determinant of 4 and a scale of 2.
        const double scale = std::sqrt(std::fabs(MatrixDeterminant(st.CTM)));
        // The pen is capped at the path's height in rows, with at least 1, so a huge line width
        // cannot make a short path costly.
        const double pen = std::min(scale * std::fabs(st.LineWidth), std::max(cost.shape.rows, 1.0));
        TPDFShapeCost outline = cost.shape;
        // Each segment's outline is widened by the pen's rows on top of its own span.
        outline.edgeRows += static_cast<double>(outline.segments) * (std::isfinite(pen) ? pen : 0);
        work += EdgeWork(outline, 2, kPathCrowdedEdges);
        // For example, the dash array [3 2] at scale 2 has a period of 10 device units. A length
        // of 100 gives 10 periods times (2 + 1) / 2, which is 15, and PixelWork with 1 / kDashWork
        // multiplies that by kDashWork.
        double period = 0;
        for (double d : st.DashArray)
            period += std::isfinite(d) ? std::fabs(d) : 0;
        // Each dash of the pattern once per period along the length.
        if (const double devicePeriod = period * scale; devicePeriod > 0 && std::isfinite(devicePeriod))
            work += PixelWork(cost.length / devicePeriod * static_cast<double>(st.DashArray.size() + 1) / 2,
                              1 / kDashWork);
    }
    CountWork(work);
}

// The bounding box of the path's finite device points, cut to the output. A path with no finite
// point covers 0 pixels.
double TPDFContentInterpreter::PathPixels(const TPDFPath &path) const {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    path.ForEachSegment([&](const TPDFPathSegment &segment) {
        for (std::size_t i = 0; i < TPDFPath::PointCount(segment.verb); ++i) {
            const TPDFPoint &d = segment.points[i].device;
            if (!std::isfinite(d.x) || !std::isfinite(d.y))
                continue;
            left = any ? std::min(left, d.x) : d.x;
            right = any ? std::max(right, d.x) : d.x;
            top = any ? std::min(top, d.y) : d.y;
            bottom = any ? std::max(bottom, d.y) : d.y;
            any = true;
        }
    });
    return any ? insideSide(left, right, context_.OutputWidth) * insideSide(top, bottom, context_.OutputHeight) : 0;
}

// A text already contained in the warnings, even as part of a longer one, is not added again.
// Warnings are separated by line feeds.
void TPDFContentInterpreter::Warn(std::string_view text) {
    if (warningText_.find(text) != std::string::npos)
        return;
    if (!warningText_.empty())
        warningText_ += '\n';
    warningText_ += text;
}

// An empty token is the end of the content. Each token is charged before it runs, so an overrun
// throws before the operator acts.
void TPDFContentInterpreter::Run() {
    Frame &f = frame();
    for (;;) {
        const std::string_view token = NextContentToken(f.content, f.position);
        if (token.empty())
            return;
        CountToken();
        Execute(token);
    }
}

// Every token up to ] or the end of the content is pushed as an operand and counted in arrayCount.
// A nested [ is pushed as a plain token.
void TPDFContentInterpreter::CollectArray() {
    Frame &f = frame();
    f.arrayCount = 0;
    for (;;) {
        const std::string_view token = NextContentToken(f.content, f.position);
        if (token.empty() || token == "]")
            return;
        CountToken();
        f.operands.Push(token);
        ++f.arrayCount;
    }
}

// The operators of the interpreter's own; the text operators are the text operators' (the context's TextOperators).
const TPDFContentInterpreter::TOperator TPDFContentInterpreter::kOperators[] = {
    {"m", 2, &TPDFContentInterpreter::OpMoveLine},      {"l", 2, &TPDFContentInterpreter::OpMoveLine},
    {"c", 6, &TPDFContentInterpreter::OpCurve},         {"v", 4, &TPDFContentInterpreter::OpCurve},
    {"y", 4, &TPDFContentInterpreter::OpCurve},         {"h", 0, &TPDFContentInterpreter::OpClosePath},
    {"re", 4, &TPDFContentInterpreter::OpRectangle},    {"S", 0, &TPDFContentInterpreter::OpPaint},
    {"s", 0, &TPDFContentInterpreter::OpPaint},         {"f", 0, &TPDFContentInterpreter::OpPaint},
    {"F", 0, &TPDFContentInterpreter::OpPaint},         {"f*", 0, &TPDFContentInterpreter::OpPaint},
    {"B", 0, &TPDFContentInterpreter::OpPaint},         {"B*", 0, &TPDFContentInterpreter::OpPaint},
    {"b", 0, &TPDFContentInterpreter::OpPaint},         {"b*", 0, &TPDFContentInterpreter::OpPaint},
    {"n", 0, &TPDFContentInterpreter::OpPaint},       {"W", 0, &TPDFContentInterpreter::OpClip},
    {"W*", 0, &TPDFContentInterpreter::OpClip},         {"q", 0, &TPDFContentInterpreter::OpSave},
    {"Q", 0, &TPDFContentInterpreter::OpRestore},       {"cm", 6, &TPDFContentInterpreter::OpConcat},
    {"w", 1, &TPDFContentInterpreter::OpLineWidth},     {"J", 1, &TPDFContentInterpreter::OpLineCap},
    {"j", 1, &TPDFContentInterpreter::OpLineJoin},      {"M", 1, &TPDFContentInterpreter::OpMiterLimit},
    {"d", -1, &TPDFContentInterpreter::OpDash},
    {"d0", 2, &TPDFContentInterpreter::OpGlyphMetrics}, {"d1", 6, &TPDFContentInterpreter::OpGlyphMetrics},
    {"gs", 1, &TPDFContentInterpreter::OpExtGState},    {"Do", 1, &TPDFContentInterpreter::OpXObject},
    {"BI", 0, &TPDFContentInterpreter::OpInlineImage},  {"CS", 1, &TPDFContentInterpreter::OpColorSpace},
    {"cs", 1, &TPDFContentInterpreter::OpColorSpace},   {"SC", -1, &TPDFContentInterpreter::OpColor},
    {"SCN", -1, &TPDFContentInterpreter::OpColor},      {"sc", -1, &TPDFContentInterpreter::OpColor},
    {"scn", -1, &TPDFContentInterpreter::OpColor},      {"G", 1, &TPDFContentInterpreter::OpDeviceColor},
    {"g", 1, &TPDFContentInterpreter::OpDeviceColor},   {"RG", 3, &TPDFContentInterpreter::OpDeviceColor},
    {"rg", 3, &TPDFContentInterpreter::OpDeviceColor},  {"K", 4, &TPDFContentInterpreter::OpDeviceColor},
    {"k", 4, &TPDFContentInterpreter::OpDeviceColor},   {"sh", 1, &TPDFContentInterpreter::OpShading},
};

// The caller passes a non-empty name. Names whose first byte is 128 or more find no operator.
const TPDFContentInterpreter::TOperator *TPDFContentInterpreter::FindOperator(std::string_view name) {
    // The operators by their first character, so that an operand token costs one look.
    static const auto kByFirst = [] {
        std::array<std::vector<const TOperator *>, 128> byFirst;
        for (const TOperator &op : kOperators)
            byFirst[static_cast<unsigned char>(op.name.front())].push_back(&op);
        return byFirst;
    }();
    const auto first = static_cast<unsigned char>(name.front());
    if (first >= kByFirst.size())
        return nullptr;
    for (const TOperator *op : kByFirst[first])
        if (op->name == name)
            return op;
    return nullptr;
}

// The order matters. First arrays, then this interpreter's operators, then the text operators for
// word-like tokens. Any other word is taken as marked content. Every token not consumed, be it a
// number, a name or an unknown word, ends on the operand stack.
void TPDFContentInterpreter::Execute(std::string_view token) {
    if (token == "[") {
        CollectArray();
        return;
    }
    if (const TOperator *op = FindOperator(token)) {
        (this->*op->run)(token);
        return;
    }
    const unsigned char c = static_cast<unsigned char>(token.front());
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '"';
    if (word && context_.TextOperators && context_.TextOperators->Execute(*this, token))
        return;
    if (word)
        MarkedContent(token);
    frame().operands.Push(token);
}

// ---- Paths -----------------------------------------------------------------------------------

void TPDFContentInterpreter::OpMoveLine(std::string_view op) {
    Frame &f = frame();
    TPDFOperandStack &s = f.operands;
    // Operands come off in reverse order: y first, then x.
    const double y = s.PopNumber(), x = s.PopNumber();
    const TPDFPathPoint p = PathPoint(x, y);
    // Only m begins a new subpath. A line adds to the current one.
    if (op == "m")
        f.path.Begin();
    f.path.Add(op == "m" ? TPDFPathVerb::Move : TPDFPathVerb::Line, {p});
    f.state.CurrentPoint = p.device;
}

void TPDFContentInterpreter::OpCurve(std::string_view op) {
    Frame &f = frame();
    TPDFOperandStack &s = f.operands;
    // v and y both take four numbers; c takes two more for its first control point.
    const double y3 = s.PopNumber(), x3 = s.PopNumber(), y2 = s.PopNumber(), x2 = s.PopNumber();
    const TPDFPathPoint end = PathPoint(x3, y3), control = PathPoint(x2, y2);
    if (op == "c") {
        const double y1 = s.PopNumber(), x1 = s.PopNumber();
        f.path.Add(TPDFPathVerb::Curve, {PathPoint(x1, y1), control, end}, TPDFCurveForm::Full);
    } else if (op == "v") {
        // v's first control point is the current point, known only in device space, so its user
        // coordinates are NaN. Outputs use this form's last two points.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        f.path.Add(TPDFPathVerb::Curve, {{{nan, nan}, f.state.CurrentPoint}, control, end}, TPDFCurveForm::FromCurrent);
    } else {
        // For y the second control point is the end point itself.
        f.path.Add(TPDFPathVerb::Curve, {control, end, end}, TPDFCurveForm::ToEnd);
    }
    f.state.CurrentPoint = end.device;
}

void TPDFContentInterpreter::OpClosePath(std::string_view) { frame().path.Add(TPDFPathVerb::Close, {}); }

void TPDFContentInterpreter::OpRectangle(std::string_view) {
    Frame &f = frame();
    TPDFOperandStack &s = f.operands;
    const double h = s.PopNumber(), w = s.PopNumber(), y = s.PopNumber(), x = s.PopNumber();
    // re begins its own subpath, and the current point becomes its corner (x, y).
    f.path.Begin();
    const TPDFPathPoint corner = PathPoint(x, y);
    f.path.Add(TPDFPathVerb::Rectangle, {corner, PathPoint(x + w, y), PathPoint(x + w, y + h), PathPoint(x, y + h)});
    f.state.CurrentPoint = corner.device;
}

// Colours and stroke style come from the current state when the path is sent, not when it was
// built. Unfinished, ends-only and paint-nothing paths go straight to the output, as does
// everything when the state does not composite.
void TPDFContentInterpreter::SendPath(TPDFPathPaint paint) {
    const TPDFGraphicsState &st = frame().state;
    paint.ctm = st.CTM;
    paint.fill = FillPaint(st);
    paint.strokeColor = StrokePaint(st);
    paint.style = StrokeStyle(st);
    if (!st.Composites() || paint.unfinished || paint.endsOnly || (paint.fillRule == kNoFill && !paint.stroke)) {
        output_->PaintPath(paint);
        return;
    }
    // Blended or masked: the marks go on a layer of their own; a clip the path sets joins the
    // clip outside it.
    const int clipRule = std::exchange(paint.clipRule, kNoFill);
    double box[4] = {0, 0, 0, 0};
    bool any = false;
    paint.path.ForEachSegment([&](const TPDFPathSegment &segment) {
        for (std::size_t i = 0; i < TPDFPath::PointCount(segment.verb); ++i) {
            const TPDFPoint &d = segment.points[i].device;
            if (!std::isfinite(d.x) || !std::isfinite(d.y))
                continue;
            box[0] = any ? std::min(box[0], d.x) : d.x;
            box[1] = any ? std::min(box[1], d.y) : d.y;
            box[2] = any ? std::max(box[2], d.x) : d.x;
            box[3] = any ? std::max(box[3], d.y) : d.y;
            any = true;
        }
    });
    // Wide enough for the pen, its miters and the anti-aliased edge.
    const double pen = paint.stroke ? std::sqrt(std::fabs(MatrixDeterminant(st.CTM))) * std::fabs(st.LineWidth) * 5 : 0;
    const double margin = (std::isfinite(pen) ? std::min(pen, 1e7) : 1e7) + 2;
    box[0] -= margin;
    box[1] -= margin;
    box[2] += margin;
    box[3] += margin;
    // A path with no finite point, or a layer BeginMark declines, is painted without a layer, and
    // then EndGroup is not called.
    const bool layered = any && BeginMark(box);
    output_->PaintPath(paint);
    if (layered)
        output_->EndGroup();
    // The held-back clip follows as an ends-only path outside the layer, so it holds for the
    // content after it.
    if (clipRule != kNoFill) {
        TPDFPathPaint clip{paint.path};
        clip.ctm = paint.ctm;
        clip.clipRule = clipRule;
        clip.endsOnly = true;
        output_->PaintPath(clip);
    }
}

// Maps the operator to its close, fill rule and stroke, and sends the path plainly or through the
// fill and stroke patterns.
void TPDFContentInterpreter::OpPaint(std::string_view op) {
    struct Painting {
        std::string_view op;
        bool close;
        int fillRule;
        bool stroke;
    };
    static constexpr Painting kPainting[] = {
        {"S", false, kNoFill, true},       {"s", true, kNoFill, true},       {"f", false, kNonZeroRule, false},
        {"F", false, kNonZeroRule, false}, {"f*", false, kEvenOddRule, false}, {"B", false, kNonZeroRule, true},
        {"B*", false, kEvenOddRule, true}, {"b", true, kNonZeroRule, true},  {"b*", true, kEvenOddRule, true},
        {"n", false, kNoFill, false},
    };
    Frame &f = frame();
    for (const Painting &found : kPainting)
        if (found.op == op) {
            // Hidden content paints nothing; its clip still joins.
            const Painting &p = Hidden() ? kPainting[std::size(kPainting) - 1] : found;
            // Charged before anything is sent, so an overrun throws with the path unpainted.
            CountPaint(f.path, p.fillRule != kNoFill, p.stroke, f.clipRule != kNoFill);
            TPDFPathPaint paint{f.path};
            paint.close = p.close;
            paint.fillRule = p.fillRule;
            paint.stroke = p.stroke;
            paint.clipRule = f.clipRule;
            paint.endsOnly = p.op == "n";
            // The path is gone once painted, also when the output throws.
            const platform::ScopeExit ended([&f] {
                f.path.Clear();
                f.clipRule = kNoFill;
            });
            const bool fillPattern = p.fillRule != kNoFill && f.state.FillIsPattern();
            const bool strokePattern = p.stroke && f.state.StrokeIsPattern();
            // Plain colours need one path. A clip first narrows the state's clip box to the path.
            if (!fillPattern && !strokePattern) {
                if (f.clipRule != kNoFill)
                    NarrowClipBox(f.state, f.path);
                SendPath(paint);
                return;
            }
            // The fill, then the stroke, each painted its own way (a shading pattern or a tiling
            // one); the clip joins after both, and a path nothing else painted still ends.
            TPDFPathPaint part = paint;
            part.clipRule = kNoFill;
            bool painted = false;
            // A plain part is sent as is. A tiling pattern goes through PaintWithPattern, which
            // tells whether it painted. Shading patterns are painted by their own routines and
            // leave painted unchanged, so the ends-only path below still ends the path.
            const auto paintPart = [&](bool pattern, bool stroke) {
                if (!pattern) {
                    SendPath(part);
                    painted = true;
                } else if (const auto &shading = stroke ? f.state.StrokeShading : f.state.FillShading; !shading) {
                    painted = PaintWithPattern(part, stroke) || painted;
                } else if (stroke) {
                    StrokePatternShading(*shading, p.close);
                } else {
                    PaintPatternShading(*shading, f.path, p.fillRule);
                }
            };
            if (p.fillRule != kNoFill) {
                part.stroke = false;
                paintPart(fillPattern, false);
            }
            if (p.stroke) {
                part.fillRule = kNoFill;
                part.stroke = true;
                paintPart(strokePattern, true);
            }
            if (paint.clipRule != kNoFill)
                NarrowClipBox(f.state, f.path);
            // Sent when there is a clip to set, or when no part went to the output, so the path
            // still ends there.
            if (paint.clipRule != kNoFill || !painted) {
                TPDFPathPaint clip{f.path};
                clip.clipRule = paint.clipRule;
                clip.endsOnly = true;
                SendPath(clip);
            }
            return;
        }
}

// Only records the rule, which the next painting operator or the end of the content applies.
void TPDFContentInterpreter::OpClip(std::string_view op) { frame().clipRule = op == "W" ? kNonZeroRule : kEvenOddRule; }

// ---- Graphics state --------------------------------------------------------------------------

void TPDFContentInterpreter::PushGraphicsState() {
    Frame &f = frame();
    // Past kMaxStateDepth a q is only counted, so that the Q matching it is skipped too, and the
    // output saves nothing.
    if (f.stack.size() > kMaxStateDepth) {
        ++f.ignoredPushes;
        Warn("graphics states nested deeper than " + std::to_string(kMaxStateDepth) + ": further q ignored");
        return;
    }
    // The output's token for its saved state is kept in the pushed copy and handed back at
    // restore.
    f.state.CanvasState = output_->SaveState(f.state);
    f.stack.push_back(f.state);
}

// Q first undoes ignored q's. An empty stack makes Q do nothing.
void TPDFContentInterpreter::PopGraphicsState() {
    Frame &f = frame();
    if (f.ignoredPushes > 0) {
        --f.ignoredPushes;
        return;
    }
    if (f.stack.empty())
        return;
    f.state = std::move(f.stack.back());
    f.stack.pop_back();
    // The device matrix follows the restored CTM, so the next cm multiplies from it.
    deviceMatrix_ = f.state.CTM;
    output_->RestoreState(f.state.CanvasState, f.state);
    // The restored state may name another font, which the text operators select again.
    if (context_.TextOperators)
        context_.TextOperators->SelectFontOperand(*this);
}

// For example, at 144 DPI a width of 0 becomes 0.5 units. A DPI of 0 or less is taken as 72,
// giving 1.
double TPDFContentInterpreter::OnePixelWidth(double width) const {
    // A width of 0 means the thinnest line the device can draw: one output pixel.
    if (width == 0)
        return 72.0 / (context_.DPI > 0 ? context_.DPI : 72.0);
    return width;
}

void TPDFContentInterpreter::ApplyExtGState(std::string_view name) {
    const auto *gs = pdf_cast<TPDFDictionary>(Resource("ExtGState", name).object);
    if (!gs)
        return;
    // A dictionary with another Type is ignored. One without Type is accepted.
    if (gs->IndexOfKey("Type") >= 0 && gs->GetTypeName() != "ExtGState")
        return;
    TPDFGraphicsState &st = frame().state;
    // Each key is optional, and a key whose value is not a number is skipped.
    auto number = [&](std::string_view key) { return pdf_cast<TPDFNumeric>(ResolvedValue(gs, key)); };
    if (const auto *lw = number("LW"))
        st.LineWidth = OnePixelWidth(lw->GetValue());
    if (const auto *lc = number("LC"))
        st.LineCap = platform::RoundToInt(lc->GetValue());
    if (const auto *lj = number("LJ"))
        st.LineJoin = platform::RoundToInt(lj->GetValue());
    if (const auto *ml = number("ML"))
        st.MiterLimit = ml->GetValue();
    // Font applies only as a two-item array of a reference and a number, and the font is then
    // named by the reference's text.
    if (const auto *font = pdf_cast<TPDFArray>(ResolvedValue(gs, "Font")); font && font->GetCount() == 2) {
        const auto *ref = pdf_cast<TPDFIndRef>(font->GetItem(0));
        const auto *size = pdf_cast<TPDFNumeric>(font->GetItem(1));
        if (ref && size) {
            st.FontName = ref->GetAsText();
            st.FontSize = size->GetValue();
        }
    }
    // Alphas are clamped into 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
    if (const auto *ca = number("CA"))
        st.StrokeAlpha = std::clamp(ca->GetValue(), 0.0, 1.0);
    if (const auto *ca = number("ca"))
        st.FillAlpha = std::clamp(ca->GetValue(), 0.0, 1.0);
    if (TPDFObject *bm = ResolvedValue(gs, "BM"))
        ApplyBlendMode(bm);
    if (TPDFObject *smask = ResolvedValue(gs, "SMask"))
        ApplySoftMask(smask);
}

void TPDFContentInterpreter::OpSave(std::string_view) { PushGraphicsState(); }

void TPDFContentInterpreter::OpRestore(std::string_view) { PopGraphicsState(); }

void TPDFContentInterpreter::OpConcat(std::string_view) {
    Frame &f = frame();
    TPDFOperandStack &s = f.operands;
    TPDFMatrix m;
    // Operands come off in reverse, from f back to a.
    m.f = s.PopNumber();
    m.e = s.PopNumber();
    m.d = s.PopNumber();
    m.c = s.PopNumber();
    m.b = s.PopNumber();
    m.a = s.PopNumber();
    // The new CTM is m times the old one. The output receives only m, because it keeps a
    // transformation of its own.
    MatrixMultiply(deviceMatrix_, m, deviceMatrix_);
    f.state.CTM = deviceMatrix_;
    output_->Concat(m, f.state);
}

void TPDFContentInterpreter::OpLineWidth(std::string_view) {
    TPDFGraphicsState &st = frame().state;
    st.LineWidth = OnePixelWidth(frame().operands.PopNumber());
    output_->SetLineWidth(st.LineWidth);
}

void TPDFContentInterpreter::OpLineCap(std::string_view) {
    TPDFGraphicsState &st = frame().state;
    st.LineCap = platform::RoundToInt(frame().operands.PopNumber());
    output_->SetLineCap(st.LineCap);
}

void TPDFContentInterpreter::OpLineJoin(std::string_view) {
    TPDFGraphicsState &st = frame().state;
    st.LineJoin = platform::RoundToInt(frame().operands.PopNumber());
    output_->SetLineJoin(st.LineJoin);
}

void TPDFContentInterpreter::OpMiterLimit(std::string_view) {
    frame().state.MiterLimit = frame().operands.PopNumber();
}

void TPDFContentInterpreter::OpDash(std::string_view) {
    Frame &f = frame();
    TPDFGraphicsState &st = f.state;
    // The phase is the last operand and comes off first. The array's numbers follow, from the last
    // to the first.
    st.DashPhase = f.operands.PopNumber();
    const int n = std::max(0, f.arrayCount);
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = n - 1; i >= 0; --i)
        values[static_cast<std::size_t>(i)] = f.operands.PopNumber();
    // An odd count repeats the pattern once, so that on and off alternate evenly.
    if (n % 2 == 1) {
        // For example, [3] becomes [3 3].
        values.insert(values.end(), values.begin(), values.end());
        f.arrayCount = 0;
    }
    st.DashArray = std::move(values);
    output_->SetDash(st.DashArray, st.DashPhase);
}

// Only glyph procedures act on d0 and d1.
void TPDFContentInterpreter::OpGlyphMetrics(std::string_view op) {
    Frame &f = frame();
    if (!f.glyph) {
        // Outside a glyph procedure d0 and d1 are no operators.
        f.operands.Push(op);
        return;
    }
    // The glyph's width and box: not needed to draw it. After d1 the glyph is a shape only and
    // takes the colour of the text.
    for (int i = FindOperator(op)->operands; i > 0; --i)
        f.operands.PopOperand();
    f.colorLocked = f.colorLocked || op == "d1";
}

void TPDFContentInterpreter::OpExtGState(std::string_view) {
    ApplyExtGState(frame().operands.PopOperand());
    // The output learns of the state only after all the dictionary's entries are applied.
    output_->ExtGStateApplied(frame().state);
}

void TPDFContentInterpreter::OpXObject(std::string_view) {
    // An exception ends this interpretation; the content that drew it (or the renderer) restores
    // the device matrix and the output.
    const std::string_view name = frame().operands.PopOperand();
    // The form draws inside q ... Q, so its changes to the state stay inside it.
    PushGraphicsState();
    DrawXObject(name);
    PopGraphicsState();
}

void TPDFContentInterpreter::OpInlineImage(std::string_view) { DrawInlineImage(); }

}  // namespace pdf
