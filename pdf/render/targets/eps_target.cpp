#include "pdf/render/targets/eps_target.h"

namespace pdf {

bool TPDFEPSTarget::Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, std::string &) {
    PrepareUnpaintedFrame(page, frame);
    box_ = page.box;
    return true;
}

TPDFRenderOutput *TPDFEPSTarget::Begin(const TPDFPageFrame &, std::string &) {
    eps_.BeginDocument(box_.x1, box_.y1, box_.x2, box_.y2);
    return &output_;
}

void TPDFEPSTarget::End(bool) { eps_.Finish(); }

}  // namespace pdf
