#include "pdf/render/pdf_renderer.h"

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/canvas/metafile_recorder.h"
#include "pdf/objects/objects.h"
#include "pdf/render/canvas_output.h"
#include "pdf/render/eps_output.h"
#include "pdf/render/funnel_output.h"
#include "pdf/render/number_array.h"
#include "platform/metafile/emf_writer.h"
#include "platform/metafile/wmf_writer.h"
#include "platform/clock.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace pdf {

namespace {

constexpr std::int64_t kHiddenFlag = 2;
constexpr std::int64_t kPrintFlag = 4;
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
    if (Target == tgPrinter)
        return PreparePrinterRaster(box);
    const bool metafile = Target == tgWMF || Target == tgEMF;
    TPageRaster raster;
    bool fits = false;
    if (metafile) {
        // The metafile's coordinates are 16-bit for WMF, 32-bit for EMF; no pixels are allocated.
        raster = MetafileRaster(box, DPI);
        const std::int64_t side = Target == tgWMF ? kMaxWmfSide : TPDFBitmap::kMaxSide;
        fits = raster.width <= side && raster.height <= side;
    } else {
        const auto *rotate = pdf_cast<TPDFNumeric>(GetInheritedValue(Page, "Rotate"));
        raster = BitmapRaster(box, PageRotation(rotate ? rotate->AsInteger() : 0), DPI);
        fits = TPDFBitmap::SizeAllowed(raster.width, raster.height);
    }
    if (!fits) {
        errorText_ = std::string(raster.width < 1 || raster.height < 1 ? "Page box empty: " : "Page too large: ") +
                     IntToText(raster.width) + " x " + IntToText(raster.height) +
                     " pixels at " + FloatToText(DPI) + " DPI";
        return false;
    }
    width_ = raster.width;
    height_ = raster.height;
    device_ = raster.device;
    return true;
}

bool TPDFRenderer::PreparePrinterRaster(const TPageBox &box) {
    // Printers print the page as it is stored: its Rotate plays no part.
    const TPrinterSheet &sheet = Printer.Sheet;
    const double sides[] = {sheet.printableWidth, sheet.printableHeight, sheet.physicalWidth, sheet.physicalHeight,
                            sheet.offsetX, sheet.offsetY};
    const bool usable = std::all_of(std::begin(sides), std::end(sides), [](double v) { return std::isfinite(v); }) &&
                        sheet.printableWidth >= 1 && sheet.printableHeight >= 1;
    const std::int64_t width = usable ? std::llround(sheet.printableWidth) : 0;
    const std::int64_t height = usable ? std::llround(sheet.printableHeight) : 0;
    if (!usable || !TPDFBitmap::SizeAllowed(width, height)) {
        errorText_ = "Printable area unusable: " + FloatToText(sheet.printableWidth) + " x " +
                     FloatToText(sheet.printableHeight) + " pixels at " + FloatToText(DPI) + " DPI";
        return false;
    }
    width_ = width;
    height_ = height;
    device_ = PrinterMatrix(box, DPI, sheet, Printer.FitMode, Printer.AutoRotate);
    pageBox_ = box;
    return true;
}

void TPDFRenderer::ClipToPageBox(TPDFGenericCanvas &canvas) const {
    // What lies outside the page box is not part of the page: on a sheet with room around the
    // page it would otherwise print.
    const TPDFPoint corners[] = {TransformPoint(device_, {pageBox_.x1, pageBox_.y1}),
                                 TransformPoint(device_, {pageBox_.x2, pageBox_.y1}),
                                 TransformPoint(device_, {pageBox_.x2, pageBox_.y2}),
                                 TransformPoint(device_, {pageBox_.x1, pageBox_.y2})};
    canvas.BeginPath();
    canvas.MoveTo(corners[0].x, corners[0].y);
    for (const TPDFPoint &corner : {corners[1], corners[2], corners[3]})
        canvas.LineTo(corner.x, corner.y);
    canvas.ClosePath();
    canvas.Clip(1);
    canvas.FlushPath();
}

bool TPDFRenderer::Interpret(TPDFRenderOutput &output) {
    interpreter_.DPI = DPI;
    interpreter_.TextOperators = TextOperators;
    interpreter_.SetDeviceMatrix(device_);
    interpreter_.OutputWidth = static_cast<double>(width_);
    interpreter_.OutputHeight = static_cast<double>(height_);
    if (TimeLimitMs > 0)
        interpreter_.Deadline = platform::clock().now() + platform::Clock::Duration(TimeLimitMs);
    interpreter_.InterpretContent(output, Page, nullptr);
    errorText_ = interpreter_.ErrorText();
    if (errorText_.empty()) {
        DrawAnnotations(output);
        errorText_ = interpreter_.ErrorText();
    }
    if (interpreter_.ContentTooLarge()) {
        errorText_ = "The page's content passes " + IntToText(static_cast<std::int64_t>(TPDFContentInterpreter::kMaxContentBytes)) +
                     " bytes decoded";
        return false;
    }
    if (interpreter_.WorkExhausted()) {
        // Half a page after the budget ran out is no page: the caller reports it failed.
        errorText_ = "The page needs more work or time than one render may take";
        return false;
    }
    return true;
}

void TPDFRenderer::RenderPage() {
    errorText_.clear();
    if (Output) {
        if (PrepareRaster())
            Interpret(*Output);
        return;
    }
    switch (Target) {
    case tgBitmap:
    case tgPrinter:
        RenderBitmap();
        break;
    case tgWMF:
    case tgEMF:
        RenderMetafile();
        break;
    case tgEPS:
    case tgFunnel:
    case tgImageList:
        RenderUnpainted();
        break;
    default:
        errorText_ = "Output target " + IntToText(Target) + " is not supported";
        break;
    }
}

void TPDFRenderer::RenderBitmap() {
    if (!PrepareRaster())
        return;
    bitmap_ = TPDFBitmap(static_cast<int>(width_), static_cast<int>(height_));
    // Freed on every way out, also when the content throws past the interpreter.
    std::unique_ptr<TPDFGenericCanvas> canvas = MakeCanvas && !bitmap_.Empty() ? MakeCanvas(bitmap_, GdiPlus) : nullptr;
    if (!canvas) {
        errorText_ = "No drawing canvas";
        return;
    }
    if (Target == tgPrinter)
        ClipToPageBox(*canvas);
    TPDFCanvasOutput output(*canvas);
    if (!Interpret(output)) {
        canvas.reset();
        bitmap_ = TPDFBitmap();
    }
}

void TPDFRenderer::RenderMetafile() {
    metafile_.clear();
    if (!PrepareRaster())
        return;
    const int w = static_cast<int>(width_), h = static_cast<int>(height_);
    const int dpi = std::clamp(platform::RoundToInt(DPI), 1, 65535);
    std::unique_ptr<platform::metafile::TMetafileCanvas> writer;
    if (Target == tgWMF)
        writer = std::make_unique<platform::metafile::TWmfCanvas>(w, h, dpi);
    else
        writer = std::make_unique<platform::metafile::TEmfCanvas>(w, h, dpi);
    writer->SetByteLimit(static_cast<std::size_t>(std::max<std::int64_t>(0, MaxVectorBytes)));
    TPDFMetafileRecorder canvas(*writer);
    canvas.FillBackground(static_cast<double>(w), static_cast<double>(h));
    TPDFCanvasOutput output(canvas);
    const bool drawn = Interpret(output);
    if (writer->LimitReached()) {
        errorText_ = VectorLimitText(Target == tgWMF ? "WMF" : "EMF");
        return;
    }
    if (drawn)
        metafile_ = writer->Finish();
}

std::string TPDFRenderer::VectorLimitText(std::string_view format) const {
    return "The page's " + std::string(format) + " output passes its limit of " + IntToText(MaxVectorBytes) + " bytes";
}

void TPDFRenderer::RenderUnpainted() {
    interpreter_.OnResolve = OnResolve;
    TPDFObject *boxObject = GetInheritedValue(Page, "CropBox");
    if (!boxObject)
        boxObject = GetInheritedValue(Page, "MediaBox");
    const TPageBox box = ReadPageBox(boxObject);
    // Output units are points of the page's own user space, unrotated and untranslated.
    width_ = platform::RoundToInt(std::clamp(box.x2, -1e9, 1e9)) + std::int64_t{1};
    height_ = platform::RoundToInt(std::clamp(box.y2, -1e9, 1e9)) + std::int64_t{1};
    device_ = TPDFMatrix{};
    if (Target == tgFunnel) {
        funnel_.Clear();
        DPI = 72;
    }
    if (!(DPI > 0) || !std::isfinite(DPI))
        DPI = 72;
    TPDFImageList unused;
    TPDFEPSOutput eps(eps_, &eps_);
    TPDFFunnelOutput funnel(funnel_);
    TPDFImageListOutput images(ImageList ? *ImageList : unused);
    TPDFRenderOutput *const outputs[] = {&eps, &funnel, &images};
    if (Target != tgEPS) {
        Interpret(*outputs[Target == tgFunnel ? 1 : 2]);
        return;
    }
    eps_.SetByteLimit(static_cast<std::size_t>(std::max<std::int64_t>(0, MaxVectorBytes)));
    eps_.BeginDocument(box.x1, box.y1, box.x2, box.y2);
    bool drawn = false;
    try {
        drawn = Interpret(eps);
    } catch (const std::exception &) {
        // The limit met where the renderer writes itself (an annotation's placement).
        if (!eps_.LimitReached())
            throw;
    }
    if (eps_.LimitReached())
        errorText_ = VectorLimitText("EPS");
    // A page that failed leaves no text behind, as the other targets leave no picture.
    if (!drawn || eps_.LimitReached())
        eps_.Clear();
    else
        eps_.Finish();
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
        // On paper only what asks to be printed; on screen whatever is not hidden from view.
        const bool shown = Target == tgPrinter ? !(f & kHiddenFlag) && (f & kPrintFlag)
                                               : !(f & (kHiddenFlag | kNoViewFlag));
        if (!shown)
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
    const TPDFMatrix placed = MatrixProduct(form, onRect);
    // The device matrix comes back on every way out.
    const platform::ScopeExit restore([this, kept = interpreter_.DeviceMatrix()] { interpreter_.SetDeviceMatrix(kept); });
    if (Target == tgEPS) {
        // PostScript places the appearance itself, in a state of its own.
        eps_.EmitSave();
        eps_.EmitConcat(placed);
        interpreter_.InterpretContent(output, stream, streamRef);
        eps_.EmitRestore();
        return;
    }
    interpreter_.SetDeviceMatrix(MatrixProduct(placed, device_));
    interpreter_.InterpretContent(output, stream, streamRef);
}

}  // namespace pdf
