#pragma once

#include "pdf/render/outputs/funnel_output.h"
#include "pdf/render/outputs/image_list.h"
#include "pdf/render/targets/render_target.h"
#include "pdf/render/outputs/text_funnel.h"

namespace pdf {

// The page's text as runs and where its image XObjects were drawn, in the page's user space at
// 72 DPI; nothing is painted.
class TPDFFunnelTarget : public TPDFRenderTarget {
public:
    TPDFFunnelTarget() : output_(funnel_) {}

    bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) override;
    TPDFRenderOutput *Begin(const TPDFPageFrame &, TRenderProblem &) override { return &output_; }
    void End(bool) override {}

    TPDFTextFunnel &TextFunnel() { return funnel_; }
    // The box the page shows (the crop box), in the runs' coordinates.
    const TPageBox &VisibleBox() const { return box_; }

private:
    TPDFTextFunnel funnel_;
    TPDFFunnelOutput output_;
    TPageBox box_;
};

// Each image XObject drawn on the page, with its picture and where it was placed; nothing is
// painted.
class TPDFImageListTarget : public TPDFRenderTarget {
public:
    TPDFImageListTarget() : output_(images_) {}

    bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &) override {
        PrepareUnpaintedFrame(page, frame);
        return true;
    }
    TPDFRenderOutput *Begin(const TPDFPageFrame &, TRenderProblem &) override { return &output_; }
    void End(bool) override {}

    TPDFImageList &Images() { return images_; }

private:
    TPDFImageList images_;
    TPDFImageListOutput output_;
};

}  // namespace pdf
