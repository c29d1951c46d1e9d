// Blend modes, soft masks and transparency groups in the content interpreter.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf/objects/objects.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/paint/number_array.h"
#include "pdf/render/paint/pdf_function.h"
#include "platform/scope_exit.h"

namespace pdf {

namespace {

// The value of a name or boolean entry.
bool isTrue(const TPDFObject *obj) {
    const auto *b = pdf_cast<TPDFBoolean>(obj);
    return b && b->GetValue();
}

// Anything but a name gives an empty view, so callers can compare the result with a name without
// checking the object's type first.
std::string_view nameOf(const TPDFObject *obj) {
    const auto *n = pdf_cast<TPDFName>(obj);
    return n ? std::string_view(n->GetValue()) : std::string_view();
}

// A large box: as far as the clip and the page allow.
constexpr double kAnywhere = 1e9;

}  // namespace

// Only the state's BlendMode changes. Array items are resolved one by one, so for [/Foo /Multiply
// /Screen] the mode becomes Multiply. A name or array with no known mode leaves the current mode
// as it was.
void TPDFContentInterpreter::ApplyBlendMode(TPDFObject *value) {
    // An array names the modes in order of preference: the first one known wins.
    if (const auto *list = pdf_cast<TPDFArray>(value)) {
        for (int i = 0; i < list->GetCount(); ++i)
            if (const auto mode = BlendModeFromName(nameOf(ResolveObject(list->GetItem(i), context_.OnResolve)))) {
                frame().state.BlendMode = *mode;
                return;
            }
        return;
    }
    if (const auto mode = BlendModeFromName(nameOf(value)))
        frame().state.BlendMode = *mode;
}

// A dictionary that SoftMaskOf cannot turn into a mask gives 0 and so also clears the mask. Any
// value that is neither a dictionary nor /None leaves the current mask in place.
void TPDFContentInterpreter::ApplySoftMask(TPDFObject *value) {
    TPDFGraphicsState &st = frame().state;
    if (const auto *smask = pdf_cast<TPDFDictionary>(value))
        st.SoftMask = SoftMaskOf(*smask);
    else if (nameOf(value) == "None")
        st.SoftMask = 0;
}

// Gives the output's id for the mask, or 0 when none could be made. Masks are kept in masks_ by
// dictionary, device matrix and output, so the same dictionary set again at the same place and on
// the same output reuses the group drawn the first time.
int TPDFContentInterpreter::SoftMaskOf(const TPDFDictionary &smask) {
    for (const KeptMask &kept : masks_)
        if (kept.dict == &smask && kept.ctm == deviceMatrix_ && kept.output == output_)
            return kept.id;
    const std::string_view subtype = nameOf(ResolvedValue(&smask, "S"));
    if (subtype != "Luminosity" && subtype != "Alpha")
        return 0;
    // The raw entry must be an indirect reference, because InterpretWith is given it along with
    // the resolved stream. A G written directly is refused.
    const auto *reference = pdf_cast<TPDFIndRef>(smask.GetValue("G"));
    auto *group = pdf_cast<TPDFStream>(ResolvedValue(&smask, "G"));
    // The in-progress check keeps a mask group that sets its own mask, directly or through other
    // forms, from being drawn inside itself.
    if (!group || !reference || frames_.size() >= kMaxNesting || formsInProgress_.contains(group))
        return 0;
    const TPDFDictionary &dict = group->Dictionary();
    TPDFSoftMask mask;
    if (!ExactNumbers(ResolvedValue(&dict, "BBox"), 4, mask.bbox))
        return 0;
    mask.ctm = deviceMatrix_;
    if (TPDFMatrix matrix; ReadMatrix(ResolvedValue(&dict, "Matrix"), matrix))
        mask.ctm = MatrixProduct(matrix, deviceMatrix_);
    mask.luminosity = subtype == "Luminosity";
    // The backdrop in the group's colour space, taken by its number of components.
    if (double bc[4]; mask.luminosity) {
        // BC is read as gray, RGB or CMYK by its count of numbers. Any other count leaves rgb at
        // its default value.
        const TPDFObject *backdrop = ResolvedValue(&smask, "BC");
        TPDFRGB rgb;
        if (ExactNumbers(backdrop, 1, bc))
            rgb = {bc[0], bc[0], bc[0]};
        else if (ExactNumbers(backdrop, 3, bc))
            rgb = {bc[0], bc[1], bc[2]};
        else if (ExactNumbers(backdrop, 4, bc))
            rgb = Colors().CMYKToRGB({bc[0], bc[1], bc[2], bc[3]});
        mask.backdrop = Colors().RGBToColor(rgb);
    }
    // The transfer function maps each mask value; Identity or none keeps it.
    TPDFMaskTransfer table;
    // The transfer function is sampled into 256 entries. For example, at i = 128 an output of 0.7
    // is stored as lround(178.5) = 179. Values out of range are clamped and NaN becomes 0. A
    // function that does not take one input or gives no output leaves mask.transfer unset, which
    // keeps the values as they are.
    if (TPDFObject *tr = ResolvedValue(&smask, "TR"); tr && nameOf(tr) != "Identity") {
        if (const std::unique_ptr<TPDFFunction> function = CreatePDFFunction(tr, context_.OnResolve);
            function && function->InputCount() == 1 && function->OutputCount() >= 1) {
            std::vector<double> out;
            for (int i = 0; i < 256; ++i) {
                const double in = i / 255.0;
                function->Evaluate({&in, 1}, out);
                const double v = std::isfinite(out[0]) ? std::clamp(out[0], 0.0, 1.0) : 0.0;
                table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(v * 255));
            }
            CountWork(function->TakeSteps() / TPDFFunction::kStepsPerWork);
            // mask.transfer points at this local table, which lasts only until SoftMaskOf returns.
            mask.transfer = &table;
        }
    }
    // The device box of the group's transformed BBox corners is used only to count the layer's
    // work.
    double box[4];
    const TPDFPoint corners[4] = {pdf::TransformPoint(mask.ctm, {mask.bbox[0], mask.bbox[1]}),
                                  pdf::TransformPoint(mask.ctm, {mask.bbox[2], mask.bbox[1]}),
                                  pdf::TransformPoint(mask.ctm, {mask.bbox[0], mask.bbox[3]}),
                                  pdf::TransformPoint(mask.ctm, {mask.bbox[2], mask.bbox[3]})};
    box[0] = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    box[1] = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    box[2] = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    box[3] = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    CountWork(kFormWork);
    CountLayer(box);
    // When the output refuses the mask, nothing in the state has been changed yet.
    if (!output_->BeginSoftMask(mask))
        return 0;
    // The group is drawn afresh at the mask's matrix: no alpha, blend mode or mask of the
    // content that set it.
    const TPDFGraphicsState kept = frame().state;
    const TPDFMatrix keptMatrix = deviceMatrix_;
    TPDFGraphicsState &st = frame().state;
    st.FillAlpha = st.StrokeAlpha = 1;
    st.BlendMode = TPDFBlendMode::Normal;
    st.SoftMask = 0;
    deviceMatrix_ = mask.ctm;
    st.CTM = mask.ctm;
    // Marking the group keeps a use of this same group inside its own content from passing the
    // check above.
    formsInProgress_.insert(group);
    int id = 0;
    {
        // The restore runs even if interpreting throws. The id comes from EndSoftMask, which
        // closes the mask the output began, and the state and device matrix go back to what the
        // content had.
        const platform::ScopeExit back([&] {
            formsInProgress_.erase(group);
            id = output_->EndSoftMask();
            frame().state = kept;
            deviceMatrix_ = keptMatrix;
        });
        InterpretWith(*output_, group, reference);
    }
    // The state is back as it was before the group, so the text operators are asked to select the
    // font again.
    if (context_.TextOperators)
        context_.TextOperators->SelectFontOperand(*this);
    if (id == 0)
        return 0;
    // The cache is bounded: when it is full, the oldest mask is released on its own output and
    // dropped first, whatever its use since.
    if (masks_.size() >= kMaxKeptMasks) {
        masks_.front().output->ReleaseSoftMask(masks_.front().id);
        masks_.erase(masks_.begin());
    }
    // The entry is keyed by the device matrix at the time of the call, which is what the lookup at
    // the top compares.
    masks_.push_back({&smask, keptMatrix, output_, id});
    return id;
}

// Returns true only when the output began a group that the caller must end. False means the form
// is drawn straight, for any S other than Transparency as well.
bool TPDFContentInterpreter::BeginFormGroup(TPDFStream &stream, const TPDFIndRef *reference, const double (&bbox)[4]) {
    const TPDFDictionary &form = stream.Dictionary();
    const auto *group = pdf_cast<TPDFDictionary>(ResolvedValue(&form, "Group"));
    if (!group || nameOf(ResolvedValue(group, "S")) != "Transparency")
        return false;
    TPDFGraphicsState &st = frame().state;
    TPDFGroup layer;
    std::copy(std::begin(bbox), std::end(bbox), layer.bbox);
    layer.ctm = deviceMatrix_;
    layer.isolated = isTrue(ResolvedValue(group, "I"));
    layer.knockout = isTrue(ResolvedValue(group, "K"));
    layer.blend = st.BlendMode;
    layer.blendMode = BlendModeName(st.BlendMode);
    layer.alpha = st.FillAlpha;
    layer.mask = st.SoftMask;
    // A group that is laid over the page as it is looks the same drawn straight onto it, unless it
    // is isolated and blends inside (then its marks must not blend with the page).
    bool blendsInside = false;
    // Only the form's own ExtGState entries are scanned. A BM given as an array has no name, so it
    // counts as blending inside.
    if (layer.isolated) {
        const auto *resources = pdf_cast<TPDFDictionary>(ResolvedValue(&form, "Resources"));
        const auto *states = resources ? pdf_cast<TPDFDictionary>(ResolvedValue(resources, "ExtGState")) : nullptr;
        for (int i = 0; states && i < states->GetCount() && !blendsInside; ++i)
            if (const auto *gs = pdf_cast<TPDFDictionary>(ResolveObject(states->GetEntry(i).value, context_.OnResolve))) {
                const TPDFObject *bm = ResolvedValue(gs, "BM");
                blendsInside = bm && !(nameOf(bm) == "Normal" || nameOf(bm) == "Compatible");
            }
    }
    // Without knockout, inner blending, partial alpha or compositing in the state, a layer would
    // change nothing.
    if (!layer.knockout && !blendsInside && layer.alpha >= 1 && !st.Composites())
        return false;
    double box[4];
    const TPDFPoint corners[4] = {TransformPoint(bbox[0], bbox[1]), TransformPoint(bbox[2], bbox[1]),
                                  TransformPoint(bbox[0], bbox[3]), TransformPoint(bbox[2], bbox[3])};
    box[0] = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    box[1] = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    box[2] = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    box[3] = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    CountLayer(box);
    // When the output asks for the group's shape, the form is interpreted twice: once alone here,
    // then as the group proper. drawingShape_ keeps a group nested in this pass from starting a
    // shape pass of its own.
    if (!drawingShape_ && output_->BeginGroupShape(layer)) {
        // The group's content alone, as it is drawn below but on nothing.
        CountLayer(box);
        CountWork(kFormWork);
        const TPDFGraphicsState kept = st;
        const TPDFMatrix keptMatrix = deviceMatrix_;
        st.FillAlpha = st.StrokeAlpha = 1;
        st.BlendMode = TPDFBlendMode::Normal;
        st.SoftMask = 0;
        formsInProgress_.insert(&stream);
        drawingShape_ = true;
        {
            const platform::ScopeExit back([&] {
                drawingShape_ = false;
                formsInProgress_.erase(&stream);
                output_->EndGroupShape();
                frame().state = kept;
                deviceMatrix_ = keptMatrix;
            });
            InterpretWith(*output_, &stream, reference);
        }
        if (context_.TextOperators)
            context_.TextOperators->SelectFontOperand(*this);
    }
    TPDFGraphicsState &now = frame().state;
    if (!output_->BeginGroup(layer))
        return false;
    // The alpha, blend mode and mask were spent on the group as a whole.
    now.FillAlpha = now.StrokeAlpha = 1;
    now.BlendMode = TPDFBlendMode::Normal;
    now.SoftMask = 0;
    return true;
}

// An isolated layer with the current blend mode and mask, but not its alpha. A null box stands for
// the plane to ±1e9. The caller ends the group only when this returns true.
bool TPDFContentInterpreter::BeginMark(const double *box) {
    const TPDFGraphicsState &st = frame().state;
    TPDFGroup layer;
    constexpr double kWhole[4] = {-kAnywhere, -kAnywhere, kAnywhere, kAnywhere};
    std::copy_n(box ? box : kWhole, 4, layer.bbox);
    layer.isolated = true;
    layer.blend = st.BlendMode;
    layer.blendMode = BlendModeName(st.BlendMode);
    layer.mask = st.SoftMask;
    CountLayer(layer.bbox);
    return output_->BeginGroup(layer);
}

// Each side is clipped to the output's size when that size is known, and capped at 1e9. For
// example, x from -10 to 110 on a 100-wide output counts 100. An inverted or NaN side counts 0.
void TPDFContentInterpreter::CountLayer(const double (&box)[4]) {
    const auto inside = [](double from, double to, double limit) {
        if (!(from <= to))
            return 0.0;
        if (limit > 0) {
            from = std::max(from, 0.0);
            to = std::min(to, limit);
        }
        return std::max(0.0, std::min(to - from, 1e9));
    };
    CountWork(PixelWork(inside(box[0], box[2], context_.OutputWidth) * inside(box[1], box[3], context_.OutputHeight),
                        kLayerPixelsPerWork));
}

// Hidden optional content shows nothing. Without compositing, the glyphs go straight to the
// output.
void TPDFContentInterpreter::ShowGlyphs(const TPDFGlyphRun &run) {
    if (Hidden())
        return;
    const TPDFGraphicsState &st = frame().state;
    if (!st.Composites() || run.glyphs.empty()) {
        output_->ShowGlyphs(run, st);
        PaintGlyphsWithPattern(run);
        return;
    }
    // The glyphs' em squares, generously; a Type 3 glyph may draw anywhere.
    double box[4] = {kAnywhere, kAnywhere, -kAnywhere, -kAnywhere};
    const bool bounded = !run.shown.type3;
    // With a glyph matrix scaling by 0.012 and placed at (100, 200), the corners give x from 94 to
    // 118 and y from 194 to 218.
    for (const TPDFShownGlyph &glyph : run.glyphs)
        for (const auto &[x, y] : {std::pair{-500.0, -500.0}, {1500.0, -500.0}, {-500.0, 1500.0}, {1500.0, 1500.0}}) {
            const TPDFPoint p = pdf::TransformPoint(glyph.matrix, {x, y});
            box[0] = std::min(box[0], p.x);
            box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x);
            box[3] = std::max(box[3], p.y);
        }
    {
        const bool layered = BeginMark(bounded ? box : nullptr);
        // The group ends even if ShowGlyphs throws, and before the pattern painting below, which
        // therefore lies outside this layer.
        const platform::ScopeExit end([this, layered] {
            if (layered)
                output_->EndGroup();
        });
        output_->ShowGlyphs(run, st);
    }
    // A tiling pattern's painting takes a layer of its own.
    PaintGlyphsWithPattern(run);
}

}  // namespace pdf
