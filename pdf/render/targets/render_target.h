#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/canvas/matrix.h"
#include "pdf/render/targets/page_geometry.h"
#include "pdf/render/targets/render_status.h"

namespace pdf {

class TPDFRenderOutput;

// The page as the renderer hands it to a target: its box (CropBox, else MediaBox), its Rotate
// and the resolution asked for.
struct TPDFPageSetup {
    TPageBox box;
    std::int64_t rotate = 0;
    double dpi = 72;
    // The most bytes a vector target (metafile, EPS) may write for the page.
    std::int64_t maxOutputBytes = std::int64_t{64} << 20;
};

// What a target made of the page: its size, the matrix from the page's user space to the
// target's device space, and the resolution the content is read at.
struct TPDFPageFrame {
    std::int64_t width = 0, height = 0;
    TPDFMatrix device;
    double dpi = 72;
    // The page row the frame starts at when the page is drawn in bands (height is then the band's,
    // the device matrix still the page's); 0 for a whole page.
    std::int64_t top = 0;
};

// A band of a page drawn apart from its target, on a thread of its own, while the target takes
// the bands above it: the band's own output and result.
class TPDFSeparateBand {
public:
    virtual ~TPDFSeparateBand() = default;
    virtual TPDFRenderOutput &Output() = 0;
    // After drawing, on the drawing thread: the output lets go of the band's result.
    virtual void Finish() = 0;
};

// One kind of render result: it sizes the page, makes the output the content is drawn on, and
// owns what comes out (a bitmap, a metafile, an EPS text, text runs, image records). One target
// serves one render.
class TPDFRenderTarget {
public:
    virtual ~TPDFRenderTarget() = default;

    // Sizes the page; false with error set when this target cannot make it.
    virtual bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) = 0;
    // The rows of each horizontal band when the target takes the page in bands: the content is
    // then read once per band, top to bottom, each band with its own Begin and End. 0: the page
    // whole.
    virtual std::int64_t BandRows(const TPDFPageFrame &) const { return 0; }
    // The output the content and the annotations go to (for a page in bands, those of one band) (owned by the target); nullptr with error
    // set when none can be made.
    virtual TPDFRenderOutput *Begin(const TPDFPageFrame &frame, TRenderProblem &error) = 0;
    // Whether the bands may also be drawn apart (BeginSeparate), several at once.
    virtual bool DrawsSeparateBands() const { return false; }
    // A band drawn apart; called on the drawing threads, several at once. nullptr with error set
    // when none can be made.
    virtual std::unique_ptr<TPDFSeparateBand> BeginSeparate(const TPDFPageFrame &, TRenderProblem &error) const {
        error.text = "The page cannot be drawn in separate bands";
        return nullptr;
    }
    // Takes a finished band drawn apart, in the page's order, as End(true) takes a band Begin
    // gave; false with error set when it cannot.
    virtual bool EndSeparate(TPDFSeparateBand &, const TPDFPageFrame &, TRenderProblem &error) {
        error.text = "The page cannot be drawn in separate bands";
        return false;
    }
    // After the content and the annotations; complete is false when the page failed, and a target
    // that hands on no half page then drops its result.
    virtual void End(bool complete) = 0;
    // Why the target's result failed though the content was read (its byte limit reached: the
    // page's status is TRenderStatus::VectorCap); empty otherwise. Asked before End: the page has then failed and the result is dropped.
    virtual std::string Failure() const { return {}; }
    // Whether an annotation with these flags (F) is drawn: on screen whatever is not hidden from view.
    virtual bool ShowsAnnotation(std::int64_t flags) const;
};

// The bitmap's size and device matrix at the page's resolution and rotation; false with error set
// when the resolution is unusable or the bitmap would be too large.
bool PrepareBitmapFrame(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error);
// Why a page of this many pixels cannot be made: too large, or empty (nothing drawn).
TRenderProblem PageSizeError(std::int64_t width, std::int64_t height, double dpi);
// Why a vector target's page failed at its byte limit.
std::string OutputLimitError(std::string_view format, std::int64_t limit);
// The frame of the targets that paint nothing: the page's own user space in points, unrotated and
// untranslated; an unusable resolution reads as 72 DPI.
void PrepareUnpaintedFrame(const TPDFPageSetup &page, TPDFPageFrame &frame);

}  // namespace pdf
