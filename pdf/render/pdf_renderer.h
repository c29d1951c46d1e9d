#pragma once

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/matrix.h"
#include "pdf/objects/structure.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/interpret/optional_content.h"
#include "pdf/render/outputs/display_list.h"
#include "pdf/render/targets/page_geometry.h"
#include "pdf/render/targets/render_status.h"
#include "pdf/render/targets/render_target.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class TPDFObject;
class TPDFDictionary;
class TWorkerPool;

// What one render reads: the page, its resolution, where references lead, the text operators and
// the time it may take.
struct TPDFRenderOptions {
    double DPI = 72;
    TPDFDictionary *Page = nullptr;
    // The object of a reference (decrypted when the file is); when unset references resolve
    // through their structure.
    TPDFResolver *OnResolve = nullptr;
    // The text operators of this render (not owned); without them text is not drawn.
    TPDFTextOperators *TextOperators = nullptr;
    // The CPU time one render may take, summed over the threads that draw the page, on the clock
    // in force; 0: no limit. Past it (or past the interpreter's work budget) the page has failed:
    // the target drops its result and ErrorText() says why.
    std::int64_t TimeLimitMs = 20000;
    // With a time limit, the wall time a render may take all the same, as a last resort for a
    // page whose threads hardly get to run (Orvik gives up waiting for a page after 30 s).
    std::int64_t WallLimitMs = 30000;
    // The most bytes one page may write to a vector target (EMF, WMF, EPS). A dense real page
    // takes a few MB (and a page-sized picture at 300 DPI some 25 MB in a metafile); past the limit
    // the page has failed: the target drops its result and ErrorText() says why. It also bounds the
    // memory the page takes, which holds its output whole until it is written.
    std::int64_t MaxVectorBytes = std::int64_t{64} << 20;
    // The most bytes the paint calls of a page drawn in bands may take when they are kept to draw
    // every band from one reading; past it each band reads the content again.
    std::int64_t MaxListBytes = std::int64_t{64} << 20;
    // Gives the workers that draw the bands after the first of a page whose display list was kept,
    // at once, each band on an output of its own (when the target takes separate bands); made
    // when first asked. Unset, or nullptr: the bands are drawn one after another.
    std::function<TWorkerPool *()> BandWorkers;
    // The document's interactive form (its default appearance and fonts for fields drawn without
    // an appearance stream); nullptr when it has none.
    TPDFDictionary *AcroForm = nullptr;
    // What the page is drawn for; the document chooses its layers' states by it.
    TPDFContentUsage Usage = TPDFContentUsage::View;
    // The document's layers for that usage (not owned); without them every layer is drawn.
    const TPDFOptionalContent *OptionalContent = nullptr;
};

// Renders one page dictionary onto a target: page box and rotation, the content and the visible
// annotations' appearances. The target sizes the page, gives the output and keeps the result.
// One renderer per page.
class TPDFRenderer {
public:
    // Largest page bitmap: beyond it the page is refused before anything is allocated.
    static constexpr std::int64_t kMaxPixels = TPDFBitmap::kMaxPixels;

    TPDFRenderer() = default;
    TPDFRenderer(const TPDFRenderer &) = delete;
    TPDFRenderer &operator=(const TPDFRenderer &) = delete;

    TPDFRenderOptions Options;

    // Renders the page onto the target; problems end up in ErrorText(), nothing is thrown for
    // the content.
    void RenderPage(TPDFRenderTarget &target);

    std::int64_t Width() const { return frame_.width; }
    std::int64_t Height() const { return frame_.height; }
    const TPDFMatrix &DeviceMatrix() const { return frame_.device; }
    // How the last RenderPage ended; ErrorText() says why in detail when not Drawn.
    TRenderStatus Status() const { return status_; }
    const std::string &ErrorText() const { return errorText_; }
    // What was left out of a page drawn otherwise.
    const std::string &WarningText() const { return interpreter_.WarningText(); }

    // The value of key (resolved) in dict or, when absent, along its Parent chain (bounded, so a
    // chain that loops ends); nullptr at the end.
    TPDFObject *GetInheritedValue(const TPDFDictionary *dict, std::string_view key) const {
        return interpreter_.GetInheritedValue(dict, key);
    }
    TPDFContentInterpreter &Interpreter() { return interpreter_; }
    // What the render shares: its settings (set from Options by RenderPage), work budget and caches.
    TPDFRenderContext &Context() { return context_; }
    // How often the last page's content was read (once, unless its bands could not share one
    // reading).
    int ContentReadings() const { return readings_; }

private:
    // One band of the page (or the page whole); false when it failed. With a list the band
    // replays it; without one it reads the content, and keeps what it painted in list when record
    // is set and the list stays within its cap.
    bool RenderBand(TPDFRenderTarget &target, const TPDFPageFrame &part, bool record,
                    std::unique_ptr<const TPDFDisplayList> &list);
    bool Draw(TPDFRenderOutput &output, const TPDFRenderTarget &target, bool record,
              std::unique_ptr<const TPDFDisplayList> &list);
    // The bands from row top down replayed at once on the workers; false when the page failed.
    bool DrawSeparately(TPDFRenderTarget &target, const TPDFPageFrame &frame, std::int64_t top, std::int64_t band,
                        const TPDFDisplayList &list, TWorkerPool &workers);
    // Draws what the list keeps, as the reading that made it did; false when the page ran out of
    // work or time.
    bool Replay(const TPDFDisplayList &list, TPDFRenderOutput &output);
    // The content, then the appearances of the annotations the target shows; false when the page
    // ran out of work or time.
    bool Interpret(TPDFRenderOutput &output, const TPDFRenderTarget &target);
    void DrawAnnotations(TPDFRenderOutput &output, const TPDFRenderTarget &target);
    void DrawAnnotationAppearance(TPDFRenderOutput &output, const TPDFDictionary &annotation);
    // The annotation's normal appearance stream and its reference; a stream made from the
    // annotation's own entries when it has none; nullptr when neither.
    std::pair<TPDFStream *, const TPDFIndRef *> AppearanceOf(const TPDFDictionary &annotation, const double rect[4]);

    TPDFRenderContext context_;
    TPDFContentInterpreter interpreter_{context_};
    // Holds the appearances made for annotations without one, for the render; their resources
    // by text, so that annotations drawn alike share them (and the fonts read for them).
    TPDFStructure made_;
    std::map<std::string, TPDFDictionary *> madeResources_;
    // Ends the page with problem as its status and text.
    void Fail(TRenderProblem problem);
    // The page ran out of work or time.
    void FailForWork();

    TPDFPageFrame frame_;
    TRenderStatus status_ = TRenderStatus::Drawn;
    std::string errorText_;
    int readings_ = 0;
};

}  // namespace pdf
