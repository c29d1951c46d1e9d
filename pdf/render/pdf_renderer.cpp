#include "pdf/render/pdf_renderer.h"

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/objects/objects.h"
#include "pdf/render/canvas_output.h"
#include "pdf/render/number_array.h"
#include "platform/clock.h"
#include "platform/scope_exit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pdf {

namespace {

constexpr std::int64_t kHiddenFlag = 2;
constexpr std::int64_t kNoViewFlag = 32;

}  // namespace

bool TPDFRenderer::PrepareRaster() {
    interpreter_.OnResolve = OnResolve;
    if (!(DPI > 0) || !std::isfinite(DPI)) {
        errorText_ = "Invalid resolution: " + FloatToText(DPI) + " DPI";
        return false;
    }
    TPDFObject *boxObject = GetInheritedValue(Page, "CropBox");
    if (!boxObject)
        boxObject = GetInheritedValue(Page, "MediaBox");
    const TPageBox box = ReadPageBox(boxObject);
    const auto *rotate = pdf_cast<TPDFNumeric>(GetInheritedValue(Page, "Rotate"));
    const int rotation = PageRotation(rotate ? rotate->AsInteger() : 0);
    const TPageRaster raster = BitmapRaster(box, rotation, DPI);
    if (!TPDFBitmap::SizeAllowed(raster.width, raster.height)) {
        errorText_ = "Page too large: " + IntToText(raster.width) + " x " + IntToText(raster.height) +
                     " pixels at " + FloatToText(DPI) + " DPI";
        return false;
    }
    width_ = raster.width;
    height_ = raster.height;
    device_ = raster.device;
    return true;
}

void TPDFRenderer::RenderPage() {
    errorText_.clear();
    if (Output) {
        if (PrepareRaster())
            DrawPage(*Output);
        return;
    }
    if (Target != tgBitmap) {
        errorText_ = "Output target " + IntToText(Target) + " is not supported";
        return;
    }
    if (!PrepareRaster())
        return;
    bitmap_ = TPDFBitmap(static_cast<int>(width_), static_cast<int>(height_));
    // Freed on every way out, also when the content throws past the interpreter.
    std::unique_ptr<TPDFGenericCanvas> canvas = MakeCanvas && !bitmap_.Empty() ? MakeCanvas(bitmap_, GdiPlus) : nullptr;
    if (!canvas) {
        errorText_ = "No drawing canvas";
        return;
    }
    TPDFCanvasOutput output(*canvas);
    DrawPage(output);
    if (interpreter_.WorkExhausted()) {
        // Half a page after the budget ran out is no page: the caller reports it failed.
        canvas.reset();
        bitmap_ = TPDFBitmap();
    }
}

void TPDFRenderer::DrawPage(TPDFRenderOutput &output) {
    interpreter_.DPI = DPI;
    interpreter_.TextOperators = TextOperators;
    interpreter_.SetDeviceMatrix(device_);
    if (TimeLimitMs > 0)
        interpreter_.Deadline = platform::clock().now() + platform::Clock::Duration(TimeLimitMs);
    interpreter_.InterpretContent(output, Page, nullptr);
    errorText_ = interpreter_.ErrorText();
    if (errorText_.empty()) {
        DrawAnnotations(output);
        errorText_ = interpreter_.ErrorText();
    }
    if (interpreter_.WorkExhausted())
        errorText_ = "The page needs more work or time than one render may take";
}

void TPDFRenderer::DrawAnnotations(TPDFRenderOutput &output) {
    const auto *annots = pdf_cast<TPDFArray>(interpreter_.ResolvedValue(Page, "Annots"));
    if (!annots)
        return;
    for (int i = 0; i < annots->GetCount(); ++i) {
        const auto *ref = pdf_cast<TPDFIndRef>(annots->GetItem(i));
        const auto *annotation = ref ? pdf_cast<TPDFDictionary>(ResolveObject(annots->GetItem(i), OnResolve)) : nullptr;
        if (!annotation)
            continue;
        const auto *flags = pdf_cast<TPDFNumeric>(interpreter_.ResolvedValue(annotation, "F"));
        const std::int64_t f = flags ? flags->AsInteger() : 0;
        if (f & (kHiddenFlag | kNoViewFlag))
            continue;
        DrawAnnotationAppearance(output, *annotation);
        if (!interpreter_.ErrorText().empty())
            return;
    }
}

void TPDFRenderer::DrawAnnotationAppearance(TPDFRenderOutput &output, const TPDFDictionary &annotation) {
    double rect[4];
    if (!ExactNumbers(interpreter_.ResolvedValue(&annotation, "Rect"), 4, rect))
        return;
    const auto *ap = pdf_cast<TPDFDictionary>(interpreter_.ResolvedValue(&annotation, "AP"));
    if (!ap)
        return;
    TPDFObject *normal = ap->GetValue("N");
    const TPDFIndRef *streamRef = pdf_cast<TPDFIndRef>(normal);
    auto *stream = pdf_cast<TPDFStream>(ResolveObject(normal, OnResolve));
    if (!stream) {
        // A dictionary of states: the one AS names.
        const auto *states = pdf_cast<TPDFDictionary>(ResolveObject(normal, OnResolve));
        const auto *state = pdf_cast<TPDFName>(interpreter_.ResolvedValue(&annotation, "AS"));
        if (!states || !state)
            return;
        streamRef = pdf_cast<TPDFIndRef>(states->GetValue(state->GetValue()));
        stream = streamRef ? pdf_cast<TPDFStream>(ResolveObject(states->GetValue(state->GetValue()), OnResolve)) : nullptr;
    }
    if (!stream || !streamRef)
        return;
    double bbox[4];
    if (!ExactNumbers(interpreter_.ResolvedValue(&stream->Dictionary(), "BBox"), 4, bbox))
        return;
    TPDFMatrix form;
    ReadMatrix(interpreter_.ResolvedValue(&stream->Dictionary(), "Matrix"), form);
    // The box transformed by the form matrix is mapped onto Rect.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const auto &[x, y] : {std::pair{bbox[0], bbox[1]}, {bbox[2], bbox[1]}, {bbox[0], bbox[3]}, {bbox[2], bbox[3]}}) {
        const TPDFPoint p = TransformPoint(form, {x, y});
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.y);
    }
    const double left = std::min(rect[0], rect[2]), bottom = std::min(rect[1], rect[3]);
    const double boxWidth = hi[0] - lo[0], boxHeight = hi[1] - lo[1];
    if (!(boxWidth > 0) || !(boxHeight > 0))
        return;
    const double sx = std::fabs(rect[2] - rect[0]) / boxWidth, sy = std::fabs(rect[3] - rect[1]) / boxHeight;
    const TPDFMatrix onRect = {sx, 0, 0, sy, left - lo[0] * sx, bottom - lo[1] * sy};
    const TPDFMatrix device = MatrixProduct(MatrixProduct(form, onRect), device_);
    // The device matrix comes back on every way out.
    const platform::ScopeExit restore([this, kept = interpreter_.DeviceMatrix()] { interpreter_.SetDeviceMatrix(kept); });
    interpreter_.SetDeviceMatrix(device);
    interpreter_.InterpretContent(output, stream, streamRef);
}

}  // namespace pdf
