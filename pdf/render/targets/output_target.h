#pragma once

#include "pdf/render/targets/render_target.h"

namespace pdf {

// Draws the page on an output the caller gives (not owned) through the device matrix of the
// page's bitmap; no bitmap and no canvas are made.
class TPDFOutputTarget : public TPDFRenderTarget {
public:
    explicit TPDFOutputTarget(TPDFRenderOutput &output) : output_(output) {}

    bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) override {
        return PrepareBitmapFrame(page, frame, error);
    }
    TPDFRenderOutput *Begin(const TPDFPageFrame &, TRenderProblem &) override { return &output_; }
    void End(bool) override {}

private:
    TPDFRenderOutput &output_;
};

}  // namespace pdf
