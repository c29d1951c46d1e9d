#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/render/targets/bitmap_target.h"

namespace pdf {

class TPDFLayerMemory;

// Where the rows of a page drawn in bands go, top to bottom.
class TPDFBandSink {
public:
    virtual ~TPDFBandSink() = default;
    // Before the first band: the page's size; false with error set when the page cannot be written.
    virtual bool Start(int width, int height, TRenderProblem &error) = 0;
    // Every row of the next band; false when they could not be written.
    virtual bool Write(const TPDFBitmap &band) = 0;
};

// The page as a bitmap handed to a sink: whole when its bitmap stays within bandBytes, in
// horizontal bands of a quarter of that otherwise, so that a page at a high resolution never
// needs its whole bitmap. Each band is dropped once the sink has it. Bands drawn apart (on other
// threads) each have a bitmap and a canvas of their own and reach the sink in the page's order;
// their canvases hold groups and soft masks one at a time, within the page's one budget.
class TPDFBandTarget : public TPDFBitmapTarget {
public:
    TPDFBandTarget(TPDFCanvasFactory makeCanvas, const TGDIPlusSettings &settings, TPDFBandSink &sink,
                   std::int64_t bandBytes)
        : TPDFBitmapTarget(std::move(makeCanvas), settings), sink_(sink), bandBytes_(bandBytes),
          smooth_(settings.UseGDIPlus) {}

    bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) override;
    std::int64_t BandRows(const TPDFPageFrame &frame) const override;
    TPDFRenderOutput *Begin(const TPDFPageFrame &frame, TRenderProblem &error) override;
    void End(bool complete) override;
    bool DrawsSeparateBands() const override { return smooth_; }
    std::unique_ptr<TPDFSeparateBand> BeginSeparate(const TPDFPageFrame &frame, TRenderProblem &error) const override;
    bool EndSeparate(TPDFSeparateBand &band, const TPDFPageFrame &frame, TRenderProblem &error) override;

    // Every row of the page was drawn and handed to the sink.
    bool Drawn() const { return pageHeight_ > 0 && rows_ == pageHeight_; }
    // The sink took every row it was given.
    bool Written() const { return written_; }

protected:
    void CanvasMade(TPDFGenericCanvas &canvas) override;

private:
    TPDFBandSink &sink_;
    std::int64_t bandBytes_;
    // Only the smooth mode draws bands as the whole page; the plain mode's lines end at the bitmap.
    bool smooth_;
    std::int64_t pageHeight_ = 0, rows_ = 0;
    // The band being begun: its first row and whether its canvas took it.
    std::int64_t top_ = 0, height_ = 0;
    bool placed_ = false;
    bool written_ = true;
    // The page's one budget of groups and soft masks, shared by its bands drawn apart.
    std::shared_ptr<TPDFLayerMemory> layerMemory_;
};

}  // namespace pdf
