#pragma once

#include "pdf/render/outputs/image_list.h"
#include "pdf/render/paint/render_output.h"
#include "pdf/render/outputs/text_funnel.h"

namespace pdf {

// The text funnel target: the shown text as runs (word by word in the funnel's separate-runs
// mode) and where image XObjects were drawn; nothing is painted.
class TPDFFunnelOutput : public TPDFRenderOutput {
public:
    explicit TPDFFunnelOutput(TPDFTextFunnel &funnel) : funnel_(funnel) {}

    bool ImagesAtDeviceSize() const override { return false; }
    // Where an image lies needs no picture.
    bool DecodesImages() const override { return false; }
    void DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) override;
    bool WantsTextRuns() const override { return true; }
    bool WantsWordRuns() const override { return funnel_.SeparateRuns; }
    bool DrawsGlyphOutlines() const override { return false; }
    void ShowGlyphs(const TPDFGlyphRun &glyphs, const TPDFGraphicsState &) override;
    TPDFMatrix BeginPlacement(const TPDFMatrix &m) override {
        funnel_.SetInAnnotation(true);
        return m;
    }
    void EndPlacement() override { funnel_.SetInAnnotation(false); }

private:
    TPDFTextFunnel &funnel_;
};

// The image-list target: each image XObject drawn, as a record with its picture (a fax-coded one
// kept as its TIFF file) and where it was placed; nothing is painted.
class TPDFImageListOutput : public TPDFRenderOutput {
public:
    explicit TPDFImageListOutput(TPDFImageList &list) : list_(list) {}

    bool ImagesAtDeviceSize() const override { return false; }
    bool KeepsEncodedFax() const override { return true; }
    void DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) override;

private:
    TPDFImageList &list_;
};

}  // namespace pdf
