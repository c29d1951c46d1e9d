#include "pdf/render/pdf_renderer.h"

#include "pdf/base/text_helpers.h"
#include "pdf/base/worker_pool.h"
#include "pdf/objects/objects.h"
#include "pdf/render/annotations/annotation_appearance.h"
#include "pdf/render/interpret/optional_content.h"
#include "pdf/render/outputs/list_recorder.h"
#include "pdf/render/separate_bands.h"
#include "pdf/render/paint/number_array.h"
#include "platform/clock.h"
#include "platform/scope_exit.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

namespace pdf {

namespace {

constexpr const char *kWorkExhausted = "The page needs more work or time than one render may take";

}  // namespace

void TPDFRenderer::RenderPage(TPDFRenderTarget &target) {
    status_ = TRenderStatus::Drawn;
    errorText_.clear();
    frame_ = {};
    context_.OnResolve = Options.OnResolve;
    TPDFPageSetup page;
    page.box = VisiblePageBox(GetInheritedValue(Options.Page, "MediaBox"), GetInheritedValue(Options.Page, "CropBox"));
    const auto *rotate = pdf_cast<TPDFNumeric>(GetInheritedValue(Options.Page, "Rotate"));
    page.rotate = rotate ? rotate->AsInteger() : 0;
    // A page in larger units is drawn larger: its content is read at the resolution of its unit.
    page.dpi = Options.DPI * PageUserUnit(GetInheritedValue(Options.Page, "UserUnit"));
    page.maxOutputBytes = Options.MaxVectorBytes;
    TPDFPageFrame frame;
    if (TRenderProblem problem; !target.Prepare(page, frame, problem)) {
        Fail(std::move(problem));
        return;
    }
    // A page in bands reads its content once, for the first band, in the page's own device space
    // (the band's output keeps its rows), and keeps what it painted in a display list that the
    // other bands replay, so that every pixel is drawn as on the whole page. A page whose list
    // passes its cap reads its content once per band. The time limit holds for the page and the
    // work budget for one reading: a replay counts the work the reading counted, so a page in
    // bands fails exactly when the whole page would.
    const std::int64_t bandRows = std::clamp<std::int64_t>(target.BandRows(frame), 0, frame.height);
    const std::int64_t band = bandRows > 0 ? bandRows : std::max<std::int64_t>(frame.height, 1);
    // Bands drawn on several threads at once are each a share of a band drawn alone, so the page
    // holds about one such band's memory on any number of cores; the first band, which reads the
    // content, is a share too (its bitmap serves the others), and where its list is not kept the
    // bands after it are drawn one by one at full height.
    TWorkerPool *workers = bandRows > 0 && Options.BandWorkers && target.DrawsSeparateBands() ? Options.BandWorkers() : nullptr;
    const std::int64_t share = workers ? std::max<std::int64_t>(1, band / std::max(workers->Threads(), 1)) : band;
    std::shared_ptr<TPDFRenderTime> time;
    if (Options.TimeLimitMs > 0)
        time = std::make_shared<TPDFRenderTime>(std::chrono::milliseconds(Options.TimeLimitMs),
                                                std::chrono::milliseconds(Options.WallLimitMs), platform::clock());
    context_.Budget.SetTime(std::move(time));
    const std::int64_t workBefore = context_.Budget.Spent();
    frame_ = frame;
    readings_ = 0;
    std::unique_ptr<const TPDFDisplayList> list;
    std::int64_t top = 0;
    do {
        TPDFPageFrame part = frame;
        part.top = top;
        part.height = std::min(top == 0 ? share : band, frame.height - top);
        context_.Budget.Rewind(workBefore);
        // The bands after the first replay its list at once where the target can take them so.
        if (list && workers) {
            DrawSeparately(target, frame, top, share, *list, *workers);
            return;
        }
        if (!RenderBand(target, part, top == 0 && band < frame.height, list))
            return;
        top += part.height;
    } while (top < frame.height);
}

bool TPDFRenderer::RenderBand(TPDFRenderTarget &target, const TPDFPageFrame &part, bool record,
                              std::unique_ptr<const TPDFDisplayList> &list) {
    TRenderProblem problem;
    TPDFRenderOutput *output = target.Begin(part, problem);
    if (!output) {
        Fail(std::move(problem));
        return false;
    }
    output->SetGlyphPace([this](std::int64_t work) { return context_.Budget.Pace(work); });
    // The target ends on every way out, also when the content throws past the interpreter.
    bool complete = false;
    std::string failure;
    {
        // The output is gone after End: nothing of it may be found again by the next band.
        const platform::ScopeExit end([this, &target, &complete] {
            target.End(complete);
            interpreter_.ForgetOutputs();
        });
        try {
            complete = list ? Replay(*list, *output) : Draw(*output, target, record, list);
        } catch (const std::exception &) {
            // A limit of the target met where the renderer writes itself (an annotation's placement).
            if (target.Failure().empty())
                throw;
        }
        failure = target.Failure();
        complete = complete && failure.empty();
    }
    if (!failure.empty())
        Fail({TRenderStatus::VectorCap, std::move(failure)});
    return complete;
}

bool TPDFRenderer::Draw(TPDFRenderOutput &output, const TPDFRenderTarget &target, bool record,
                        std::unique_ptr<const TPDFDisplayList> &list) {
    if (!record)
        return Interpret(output, target);
    TPDFListRecorder recorder(output, Options.MaxListBytes, [this] { return context_.Budget.Spent(); });
    const bool complete = Interpret(recorder, target);
    list = recorder.Take();
    return complete;
}

bool TPDFRenderer::DrawSeparately(TPDFRenderTarget &target, const TPDFPageFrame &frame, std::int64_t top,
                                  std::int64_t band, const TPDFDisplayList &list, TWorkerPool &workers) {
    // The bands' threads go on from the time the reading used.
    context_.Budget.Settle();
    const TPDFSeparateBandsEnd end = DrawSeparateBands(list, target, frame, top, band, context_.Budget, workers);
    if (end.drawn)
        return true;
    // The reading's error text stays the page's unless a band failed.
    if (end.outOfWork)
        Fail({end.timeLimit ? TRenderStatus::TimeLimit : TRenderStatus::WorkBudget, kWorkExhausted});
    else
        Fail(end.problem);
    return false;
}

bool TPDFRenderer::Replay(const TPDFDisplayList &list, TPDFRenderOutput &output) {
    // The reading's error text stays the page's.
    list.Replay(output, [this](std::int64_t work) { return interpreter_.CountWorkTo(work); });
    if (interpreter_.WorkExhausted()) {
        FailForWork();
        return false;
    }
    return true;
}

void TPDFRenderer::FailForWork() {
    Fail({interpreter_.TimeLimitReached() ? TRenderStatus::TimeLimit : TRenderStatus::WorkBudget, kWorkExhausted});
}

void TPDFRenderer::Fail(TRenderProblem problem) {
    status_ = problem.status;
    errorText_ = std::move(problem.text);
}

bool TPDFRenderer::Interpret(TPDFRenderOutput &output, const TPDFRenderTarget &target) {
    ++readings_;
    context_.DPI = frame_.dpi;
    context_.TextOperators = Options.TextOperators;
    context_.OptionalContent = Options.OptionalContent;
    interpreter_.SetDeviceMatrix(frame_.device);
    context_.OutputWidth = static_cast<double>(frame_.width);
    context_.OutputHeight = static_cast<double>(frame_.height);
    interpreter_.InterpretContent(output, Options.Page, nullptr);
    errorText_ = interpreter_.ErrorText();
    if (errorText_.empty()) {
        DrawAnnotations(output, target);
        errorText_ = interpreter_.ErrorText();
    }
    if (interpreter_.ContentTooLarge()) {
        Fail({TRenderStatus::ContentCap,
              "The page's content passes " +
                  IntToText(static_cast<std::int64_t>(TPDFContentInterpreter::kMaxContentBytes)) + " bytes decoded"});
        return false;
    }
    if (interpreter_.WorkExhausted()) {
        // Half a page after the budget ran out is no page: the caller reports it failed.
        FailForWork();
        return false;
    }
    status_ = errorText_.empty() ? TRenderStatus::Drawn : TRenderStatus::DrawnInPart;
    return true;
}

void TPDFRenderer::DrawAnnotations(TPDFRenderOutput &output, const TPDFRenderTarget &target) {
    const auto *annots = pdf_cast<TPDFArray>(interpreter_.ResolvedValue(Options.Page, "Annots"));
    if (!annots)
        return;
    for (int i = 0; i < annots->GetCount(); ++i) {
        const auto *ref = pdf_cast<TPDFIndRef>(annots->GetItem(i));
        const auto *annotation = ref ? pdf_cast<TPDFDictionary>(ResolveObject(annots->GetItem(i), Options.OnResolve)) : nullptr;
        if (!annotation)
            continue;
        const auto *flags = pdf_cast<TPDFNumeric>(interpreter_.ResolvedValue(annotation, "F"));
        if (!target.ShowsAnnotation(flags ? flags->AsInteger() : 0) ||
            (Options.OptionalContent && !Options.OptionalContent->Visible(annotation->GetValue("OC"), Options.OnResolve)))
            continue;
        DrawAnnotationAppearance(output, *annotation);
        if (!interpreter_.ErrorText().empty())
            return;
    }
}

std::pair<TPDFStream *, const TPDFIndRef *> TPDFRenderer::AppearanceOf(const TPDFDictionary &annotation, const double rect[4]) {
    if (const auto *ap = pdf_cast<TPDFDictionary>(interpreter_.ResolvedValue(&annotation, "AP"))) {
        TPDFObject *normal = ap->GetValue("N");
        const TPDFIndRef *streamRef = pdf_cast<TPDFIndRef>(normal);
        auto *stream = pdf_cast<TPDFStream>(ResolveObject(normal, Options.OnResolve));
        if (!stream) {
            // A dictionary of states: the one AS names.
            const auto *states = pdf_cast<TPDFDictionary>(ResolveObject(normal, Options.OnResolve));
            const auto *state = pdf_cast<TPDFName>(interpreter_.ResolvedValue(&annotation, "AS"));
            TPDFObject *chosen = states && state ? states->GetValue(state->GetValue()) : nullptr;
            streamRef = pdf_cast<TPDFIndRef>(chosen);
            stream = streamRef ? pdf_cast<TPDFStream>(ResolveObject(chosen, Options.OnResolve)) : nullptr;
        }
        if (stream && streamRef)
            return {stream, streamRef};
    }
    // No usable appearance (none, no normal one, or none for the annotation's state), as other
    // readers do: one made from the annotation's entries, in page space on its Rect.
    const TPDFAppearanceMaker maker(
        [this](TPDFObject *obj) { return ResolveObject(obj, Options.OnResolve); },
        Options.AcroForm);
    std::optional<TPDFMadeAppearance> made = maker.Make(annotation, rect);
    if (!made)
        return {};
    TPDFDictionary *&resources = madeResources_[made->resources];
    if (!resources)
        resources = pdf_cast<TPDFDictionary>(made_.ParseObject(made->resources));
    TPDFStream *stream = made_.NewStream(std::move(made->content));
    stream->Dictionary().SetValue("Resources", resources);
    stream->Dictionary().SetValue("BBox", made_.NewArrayOf({made_.NewNumeric(rect[0]), made_.NewNumeric(rect[1]),
                                                             made_.NewNumeric(rect[2]), made_.NewNumeric(rect[3])}));
    return {stream, made_.NewIndRef(0, 0)};
}

void TPDFRenderer::DrawAnnotationAppearance(TPDFRenderOutput &output, const TPDFDictionary &annotation) {
    double rect[4];
    if (!ExactNumbers(interpreter_.ResolvedValue(&annotation, "Rect"), 4, rect))
        return;
    const auto [stream, streamRef] = AppearanceOf(annotation, rect);
    if (!stream)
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
    interpreter_.SetDeviceMatrix(MatrixProduct(output.BeginPlacement(placed), frame_.device));
    interpreter_.InterpretContent(output, stream, streamRef);
    output.EndPlacement();
}

}  // namespace pdf
