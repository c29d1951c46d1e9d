// Form and image XObjects and inline images in the content interpreter.
#include <algorithm>
#include <cmath>
#include <string>

#include "pdf/canvas/covering_span.h"
#include "pdf/images/inline_image.h"
#include "pdf/objects/objects.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/paint/number_array.h"
#include "pdf/render/paint/object_lookup.h"
#include "platform/scope_exit.h"

namespace pdf {

namespace {

double distance(const TPDFPoint &a, const TPDFPoint &b) {
    const double d = PointDistance(a, b);
    return std::isfinite(d) ? d : 0;
}

// The whole device pixels a side of that length covers (at least one; 0 when it is not finite).
int shownPixels(double length) {
    return std::isfinite(length) && length < 1e6 ? std::max(1, static_cast<int>(std::ceil(length))) : 0;
}

// The whole device pixels the image's width and height cover as the canvas fits an upright or
// quarter-turned image to the pixel grid; 0, 0 for any other placement. o, across and down: the
// device places of the unit square's corners (0, 0), (1, 0) and (0, 1).
std::pair<int, int> fittedPixels(const TPDFPoint &o, const TPDFPoint &across, const TPDFPoint &down) {
    const double extent = std::max({std::fabs(across.x - o.x), std::fabs(across.y - o.y), std::fabs(down.x - o.x),
                                    std::fabs(down.y - o.y)});
    if (!std::isfinite(extent) || !(extent > 0) || extent >= 1e6)
        return {0, 0};
    const auto same = [extent](double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, extent); };
    const auto span = [](double a, double b) {
        const auto [first, last] = CoveringSpan(std::min(a, b), std::max(a, b));
        return last - first;
    };
    if (same(across.y, o.y) && same(down.x, o.x))
        return {span(o.x, across.x), span(o.y, down.y)};
    if (same(across.x, o.x) && same(down.y, o.y))
        return {span(o.y, across.y), span(o.x, down.x)};
    return {0, 0};
}

}  // namespace

void TPDFContentInterpreter::PrepareDecoder(TPDFImageDecoder &decoder) {
    decoder.SetColorManager(&Colors());
    decoder.Progress = &decodeBudget_;
    decoder.OnResolve = context_.OnResolve;
    decoder.OnBeforeStream = context_.OnBeforeStream;
    decoder.OnAfterStream = context_.OnAfterStream;
    decoder.SetMaskColor(frame().state.FillColor);
}

void TPDFContentInterpreter::DrawXObject(std::string_view name) {
    if (!name.starts_with('/'))
        return;
    const TResource xobject = Resource("XObject", name);
    const auto *reference = pdf_cast<TPDFIndRef>(xobject.entry);
    auto *stream = pdf_cast<TPDFStream>(xobject.object);
    if (!stream || Hidden() || !OptionalVisible(stream->Dictionary().GetValue("OC")))
        return;
    const auto *subtype = pdf_cast<TPDFName>(ResolvedValue(&stream->Dictionary(), "Subtype"));
    if (!subtype)
        return;
    if (subtype->GetValue() == "Form")
        DrawForm(*stream, reference);
    else if (subtype->GetValue() == "Image")
        DrawImageXObject(*stream, reference, name);
}

void TPDFContentInterpreter::DrawForm(TPDFStream &form, const TPDFIndRef *reference) {
    // A form that reaches itself, directly or through others, is drawn once only.
    const std::pair<std::int32_t, std::int32_t> key =
        reference ? std::pair{reference->ObjNum(), reference->Generation()} : std::pair{-1, -1};
    if (frames_.size() >= kMaxNesting || formsInProgress_.contains(&form) ||
        (reference && formRefsInProgress_.contains(key)))
        return;
    const TPDFDictionary &dict = form.Dictionary();
    if (TPDFMatrix matrix; ReadMatrix(ResolvedValue(&dict, "Matrix"), matrix)) {
        MatrixMultiply(deviceMatrix_, matrix, deviceMatrix_);
        frame().state.CTM = deviceMatrix_;
        output_->Concat(matrix, frame().state);
    }
    output_->BeginForm();
    // The form paints nothing outside its box.
    if (double box[4]; ExactNumbers(ResolvedValue(&dict, "BBox"), 4, box)) {
        TPDFPath outline;
        outline.Begin();
        outline.Add(TPDFPathVerb::Rectangle, {PathPoint(box[0], box[1]), PathPoint(box[2], box[1]),
                                              PathPoint(box[2], box[3]), PathPoint(box[0], box[3])});
        TPDFPathPaint clip{outline};
        clip.clipRule = kNonZeroRule;
        clip.endsOnly = true;
        SendPath(clip);
        // Shadings and patterns size their pictures by the clip box: the form's box is part of it.
        NarrowClipBox(frame().state, outline);
    }
    CountWork(kFormWork);
    double groupBox[4] = {0, 0, 0, 0};
    const bool grouped = ExactNumbers(ResolvedValue(&dict, "BBox"), 4, groupBox) && BeginFormGroup(form, reference, groupBox);
    formsInProgress_.insert(&form);
    if (reference)
        formRefsInProgress_.insert(key);
    const platform::ScopeExit done([this, &form, key, grouped] {
        formsInProgress_.erase(&form);
        formRefsInProgress_.erase(key);
        if (grouped)
            output_->EndGroup();
    });
    InterpretWith(*output_, &form, reference);
    output_->EndForm();
}

void TPDFContentInterpreter::DrawImageXObject(TPDFStream &image, const TPDFIndRef *reference,
                                              std::string_view resourceName) {
    // A stencil mask takes the fill colour when it is decoded: each colour is its own picture.
    const auto *isMask = pdf_cast<TPDFBoolean>(ResolvedValue(&image.Dictionary(), "ImageMask"));
    const std::int64_t tint = isMask && isMask->GetValue() ? frame().state.FillColor : -1;
    std::shared_ptr<TPDFImageDecoder> decoder;
    const TPDFImageCache::Key key{reference ? reference->ObjNum() : 0, reference ? reference->Generation() : 0, tint};
    std::string name = reference ? reference->GetAsText() : std::string("Image");
    std::replace(name.begin(), name.end(), ' ', '.');
    if (!output_->DecodesImages()) {
        Place(nullptr, key, reference, tint >= 0, std::move(name), resourceName);
        return;
    }
    // The size the image is shown at, in inches: the lengths of the mapped unit square's sides
    // (so that a turned image has a width too).
    const double dpi = context_.DPI > 0 ? context_.DPI : 72;
    const TPDFPoint o = TransformPoint(0, 0);
    const double side[2] = {distance(o, TransformPoint(1, 0)), distance(o, TransformPoint(0, 1))};
    const bool deviceSize = output_->ImagesAtDeviceSize();
    const int shown[2] = {deviceSize ? shownPixels(side[0]) : 0, deviceSize ? shownPixels(side[1]) : 0};
    const auto fitted = deviceSize ? fittedPixels(o, TransformPoint(1, 0), TransformPoint(0, 1)) : std::pair{0, 0};
    if (reference)
        decoder = context_.Caches.Images.Find(key);
    // A picture decoded for a smaller placement is decoded again for this one.
    if (decoder && decoder->ShownWidth > 0 && (shown[0] == 0 || shown[0] > decoder->ShownWidth || shown[1] > decoder->ShownHeight))
        decoder = nullptr;
    if (!decoder) {
        auto fresh = std::make_shared<TPDFImageDecoder>();
        PrepareDecoder(*fresh);
        fresh->DisplayWidth = side[0] / dpi;
        fresh->DisplayHeight = side[1] / dpi;
        fresh->ShownWidth = shown[0];
        fresh->ShownHeight = shown[1];
        fresh->FittedWidth = fitted.first;
        fresh->FittedHeight = fitted.second;
        fresh->KeepEncoded = output_->KeepsEncodedFax();
        fresh->SetImage(&image);
        // A decode stopped at the budget ends the render here; the decoder keeps no way back.
        fresh->Progress = nullptr;
        CountWork(0);
        decoder = reference ? context_.Caches.Images.Add(key, std::move(fresh)) : std::move(fresh);
    }
    Place(std::move(decoder), key, reference, tint >= 0, std::move(name), resourceName);
}

void TPDFContentInterpreter::Place(std::shared_ptr<const TPDFImageDecoder> decoder, const TPDFImageCache::Key &key,
                                   const TPDFIndRef *reference, bool stencil, std::string name,
                                   std::string_view resourceName) {
    // Placing samples the picture for every pixel it covers; an output that takes pictures at
    // device size (a metafile) also copies the whole picture each time.
    TPDFImagePlacement placement;
    if (decoder) {
        const TPDFBitmap &picture = decoder->Picture();
        const double copied = output_->ImagesAtDeviceSize() ? static_cast<double>(picture.Width()) * picture.Height() : 0;
        CountWork(1 + PixelWork(CoveredPixels(deviceMatrix_, 1) + copied, kImagePixelsPerWork));
        placement.decoder = decoder.get();
        placement.picture = &picture;
        placement.keptFax = decoder->KeptKind() == TPDFImageDecoder::kKeptTIFF;
    } else {
        CountWork(1);
    }
    placement.held = decoder;
    placement.matrix = deviceMatrix_;
    placement.cacheKey = key;
    placement.reference = reference;
    placement.inlineImage = name.starts_with("Inline");
    placement.stencil = stencil;
    placement.stencilColor = frame().state.FillColor;
    placement.name = std::move(name);
    placement.resourceName = resourceName;
    bool layered = false;
    if (frame().state.Composites()) {
        double box[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const TPDFPoint p = TransformPoint(i & 1, i >> 1);
            box[0] = i ? std::min(box[0], p.x) : p.x;
            box[1] = i ? std::min(box[1], p.y) : p.y;
            box[2] = i ? std::max(box[2], p.x) : p.x;
            box[3] = i ? std::max(box[3], p.y) : p.y;
        }
        box[0] -= 1;
        box[1] -= 1;
        box[2] += 1;
        box[3] += 1;
        layered = BeginMark(box);
    }
    output_->DrawImage(placement, frame().state);
    if (layered)
        output_->EndGroup();
}

void TPDFContentInterpreter::DrawInlineImage() {
    Frame &f = frame();
    TPDFInlineImage record;
    std::size_t position = f.position;
    if (!ReadInlineImage(f.content, position, record, context_.OnResolve, f.resources))
        return;
    // The image's text, and what else its picture depends on: the resources that name its colour
    // space and the fill colour of a stencil mask.
    std::string key(f.content.substr(f.position, position - f.position));
    const std::uintptr_t resources = reinterpret_cast<std::uintptr_t>(f.resources);
    const std::uint32_t fill = f.state.FillColor;
    key.append(reinterpret_cast<const char *>(&resources), sizeof resources);
    key.append(reinterpret_cast<const char *>(&fill), sizeof fill);
    f.position = position;
    if (Hidden())
        return;
    const TPDFImageCache::Key placed{0, 0, record.ImageMask ? std::int64_t{fill} : -1};
    std::string name = "Inline" + std::to_string(Position());
    if (!output_->DecodesImages()) {
        Place(nullptr, placed, nullptr, record.ImageMask, std::move(name));
        return;
    }
    const auto *cached = context_.Caches.InlineImages.Find(key);
    std::shared_ptr<TPDFImageDecoder> decoder = cached ? *cached : nullptr;
    if (!decoder) {
        decoder = std::make_shared<TPDFImageDecoder>();
        PrepareDecoder(*decoder);
        decoder->LoadInlineImage(record);
        decoder->Progress = nullptr;
        CountWork(0);
        const std::size_t bytes = key.size() + static_cast<std::size_t>(decoder->Picture().Stride()) * decoder->Picture().Height();
        if (bytes <= TPDFRenderCaches::kMaxInlineImageBytes / 64)
            context_.Caches.InlineImages.Insert(std::move(key), decoder, bytes);
    }
    Place(std::move(decoder), placed, nullptr, record.ImageMask, std::move(name));
}

}  // namespace pdf
