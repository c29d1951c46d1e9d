#pragma once

#include <memory>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/canvas_factory.h"
#include "pdf/render/outputs/canvas_output.h"
#include "pdf/render/targets/render_target.h"

namespace pdf {

class TPDFGenericCanvas;

// The page as a bitmap, drawn on a canvas the caller's maker makes for it (without a maker
// nothing is drawn). A page that fails leaves no bitmap.
class TPDFBitmapTarget : public TPDFRenderTarget {
public:
    TPDFBitmapTarget(TPDFCanvasFactory makeCanvas, const TGDIPlusSettings &settings)
        : makeCanvas_(std::move(makeCanvas)), settings_(settings) {}
    ~TPDFBitmapTarget() override;

    bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) override;
    TPDFRenderOutput *Begin(const TPDFPageFrame &frame, TRenderProblem &error) override;
    void End(bool complete) override;

    TPDFBitmap &Bitmap() { return bitmap_; }
    // Where the page's (or each band's) pixels come from: one pool per job, so that its pages
    // reuse one block instead of mapping and faulting in a fresh one each.
    void UsePixelPool(std::shared_ptr<platform::TPixelPool> pool) { pixelPool_ = std::move(pool); }

protected:
    // The canvas before anything is drawn on it.
    virtual void CanvasMade(TPDFGenericCanvas &) {}
    const TPDFCanvasFactory &CanvasMaker() const { return makeCanvas_; }
    const TGDIPlusSettings &Settings() const { return settings_; }
    const std::shared_ptr<platform::TPixelPool> &PixelPool() const { return pixelPool_; }

private:
    TPDFCanvasFactory makeCanvas_;
    TGDIPlusSettings settings_;
    std::shared_ptr<platform::TPixelPool> pixelPool_;
    TPDFBitmap bitmap_;
    std::unique_ptr<TPDFGenericCanvas> canvas_;
    std::unique_ptr<TPDFCanvasOutput> output_;
};

}  // namespace pdf
