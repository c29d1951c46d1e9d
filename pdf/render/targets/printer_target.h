#pragma once

#include "pdf/render/targets/bitmap_target.h"

namespace pdf {

// The page placed on a printer's sheet: the bitmap is the sheet's printable area (device origin
// at its top left) at the resolution, the page is cut to its box, and only annotations marked for
// printing are drawn.
class TPDFPrinterTarget : public TPDFBitmapTarget {
public:
    TPDFPrinterTarget(TPDFCanvasFactory makeCanvas, const TGDIPlusSettings &settings, const TPrinterPlacement &placement)
        : TPDFBitmapTarget(std::move(makeCanvas), settings), placement_(placement) {}

    bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) override;
    bool ShowsAnnotation(std::int64_t flags) const override;

private:
    void CanvasMade(TPDFGenericCanvas &canvas) override;

    TPrinterPlacement placement_;
    TPageBox box_;
    TPDFMatrix device_;
};

}  // namespace pdf
