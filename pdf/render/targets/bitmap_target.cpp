/*
 * Gives each page a fresh bitmap and a canvas made for it by the caller's maker, hands the
 * renderer an output over that canvas, and on End tears both down, keeping the bitmap only for a
 * page that completed.
 */
#include "pdf/render/targets/bitmap_target.h"

#include "pdf/canvas/generic_canvas.h"

namespace pdf {

TPDFBitmapTarget::~TPDFBitmapTarget() = default;

bool TPDFBitmapTarget::Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) {
    return PrepareBitmapFrame(page, frame, error);
}

TPDFRenderOutput *TPDFBitmapTarget::Begin(const TPDFPageFrame &frame, TRenderProblem &error) {
    bitmap_ = TPDFBitmap(static_cast<int>(frame.width), static_cast<int>(frame.height), false, pixelPool_);
    // An empty bitmap is never handed to the maker, so a missing maker and an empty bitmap both
    // end in the error below.
    canvas_ = makeCanvas_ && !bitmap_.Empty() ? makeCanvas_(bitmap_, settings_) : nullptr;
    if (!canvas_) {
        error.text = "No drawing canvas";
        return nullptr;
    }
    CanvasMade(*canvas_);
    output_ = std::make_unique<TPDFCanvasOutput>(*canvas_);
    return output_.get();
}

void TPDFBitmapTarget::End(bool complete) {
    // The canvas lets go of the bitmap before it is handed on or dropped.
    output_.reset();
    // The output refers to the canvas, so it is dropped first.
    canvas_.reset();
    if (!complete)
        bitmap_ = TPDFBitmap();
}

}  // namespace pdf
