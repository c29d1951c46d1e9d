#include "pdf/render/targets/eps_target.h"

#include <algorithm>

namespace pdf {

bool TPDFEPSTarget::Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &) {
    PrepareUnpaintedFrame(page, frame);
    box_ = page.box;
    maxBytes_ = std::max<std::int64_t>(0, page.maxOutputBytes);
    return true;
}

TPDFRenderOutput *TPDFEPSTarget::Begin(const TPDFPageFrame &, TRenderProblem &) {
    eps_.SetByteLimit(static_cast<std::size_t>(maxBytes_));
    eps_.BeginDocument(box_.x1, box_.y1, box_.x2, box_.y2);
    return &output_;
}

void TPDFEPSTarget::End(bool complete) {
    // A page that failed leaves no text behind, as the other targets leave no picture.
    if (complete && !eps_.LimitReached())
        eps_.Finish();
    else
        eps_.Clear();
}

std::string TPDFEPSTarget::Failure() const {
    return eps_.LimitReached() ? OutputLimitError("EPS", maxBytes_) : std::string();
}

}  // namespace pdf
