/*
 * Draws a page into a bitmap in horizontal bands and writes each band to sink_ as soon as it is
 * done, in row order. rows_ counts the rows written, and every band must start where the last one
 * stopped. That holds whether a band is drawn in place through Begin and End or apart through
 * BeginSeparate and EndSeparate. Prepare resets rows_ and the shared layer memory, so it runs
 * before any band.
 */
#include "pdf/render/targets/band_target.h"

#include <algorithm>

#include "pdf/canvas/generic_canvas.h"
#include "pdf/canvas/layer_memory.h"

namespace pdf {

bool TPDFBandTarget::Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) {
    if (!TPDFBitmapTarget::Prepare(page, frame, error))
        return false;
    pageHeight_ = frame.height;
    rows_ = 0;
    layerMemory_ = std::make_shared<TPDFLayerMemory>();
    written_ = true;
    return true;
}

// 0 means the page is drawn whole: without smooth_, with no width, or when the page fits in
// bandBytes_. Otherwise a band gets a quarter of bandBytes_, at least one row: width 2000 makes
// 8000 bytes a row, and bandBytes_ 16000000 gives 500 rows.
std::int64_t TPDFBandTarget::BandRows(const TPDFPageFrame &frame) const {
    const std::int64_t rowBytes = frame.width * 4;
    if (!smooth_ || rowBytes <= 0 || frame.height * rowBytes <= bandBytes_)
        return 0;
    return std::max<std::int64_t>(1, bandBytes_ / 4 / rowBytes);
}

TPDFRenderOutput *TPDFBandTarget::Begin(const TPDFPageFrame &frame, TRenderProblem &error) {
    // A band that does not follow the last one leaves a gap the sink cannot fill.
    if (frame.top != rows_) {
        error.text = "The page's bands are out of order";
        return nullptr;
    }
    // The first band opens the sink with the page's full height, not the band's.
    if (frame.top == 0 &&
        !sink_.Start(static_cast<int>(frame.width), static_cast<int>(pageHeight_), error))
        return nullptr;
    top_ = frame.top;
    height_ = frame.height;
    placed_ = false;
    TPDFRenderOutput *output = TPDFBitmapTarget::Begin(frame, error);
    // Only CanvasMade sets placed_, so an output whose canvas was not placed on the band is
    // refused.
    if (output && !placed_) {
        error.text = "The drawing canvas cannot draw the page in bands";
        return nullptr;
    }
    return output;
}

void TPDFBandTarget::CanvasMade(TPDFGenericCanvas &canvas) {
    // The page whole needs no band; a band's canvas draws in the page's device pixels.
    placed_ = (top_ == 0 && height_ == pageHeight_) ||
              canvas.SetBand(static_cast<int>(top_), static_cast<int>(pageHeight_));
}

namespace {

// A band on a bitmap and a canvas of its own.
class TBitmapBand final : public TPDFSeparateBand {
public:
    TBitmapBand(int width, int height, std::shared_ptr<platform::TPixelPool> pool)
        : bitmap_(width, height, false, std::move(pool)) {}
    // Fails when there is no canvas factory, the bitmap is empty or the canvas refuses the band;
    // the layer memory is the target's, shared by every band of the page.
    bool Make(const TPDFCanvasFactory &makeCanvas, const TGDIPlusSettings &settings, int top, int pageHeight,
              std::shared_ptr<TPDFLayerMemory> layers) {
        canvas_ = makeCanvas && !bitmap_.Empty() ? makeCanvas(bitmap_, settings) : nullptr;
        if (!canvas_ || !canvas_->SetBand(top, pageHeight))
            return false;
        canvas_->ShareLayerMemory(std::move(layers));
        output_ = std::make_unique<TPDFCanvasOutput>(*canvas_);
        return true;
    }
    TPDFRenderOutput &Output() override { return *output_; }
    // Drops the output and the canvas but keeps the bitmap for EndSeparate.
    void Finish() override {
        output_.reset();
        canvas_.reset();
    }
    const TPDFBitmap &Bitmap() const { return bitmap_; }

private:
    TPDFBitmap bitmap_;
    std::unique_ptr<TPDFGenericCanvas> canvas_;
    std::unique_ptr<TPDFCanvasOutput> output_;
};

}  // namespace

std::unique_ptr<TPDFSeparateBand> TPDFBandTarget::BeginSeparate(const TPDFPageFrame &frame, TRenderProblem &error) const {
    auto band = std::make_unique<TBitmapBand>(static_cast<int>(frame.width), static_cast<int>(frame.height), PixelPool());
    if (!band->Make(CanvasMaker(), Settings(), static_cast<int>(frame.top), static_cast<int>(pageHeight_),
                    layerMemory_)) {
        error.text = "The drawing canvas cannot draw the page in bands";
        return nullptr;
    }
    return band;
}

bool TPDFBandTarget::EndSeparate(TPDFSeparateBand &band, const TPDFPageFrame &frame, TRenderProblem &error) {
    if (frame.top != rows_) {
        error.text = "The page's bands are out of order";
        return false;
    }
    const TPDFBitmap &bitmap = static_cast<TBitmapBand &>(band).Bitmap();
    // Once a write fails, written_ stays false, but rows_ still advances so later bands pass the
    // order check.
    written_ = written_ && sink_.Write(bitmap);
    rows_ += bitmap.Height();
    return true;
}

void TPDFBandTarget::End(bool complete) {
    TPDFBitmapTarget::End(complete);
    if (!complete)
        return;
    // A complete page also writes the band drawn through Begin, then frees its bitmap.
    written_ = written_ && sink_.Write(Bitmap());
    rows_ += Bitmap().Height();
    Bitmap() = TPDFBitmap();
}

}  // namespace pdf
