#include "pdf/render/targets/funnel_target.h"

namespace pdf {

bool TPDFFunnelTarget::Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &) {
    funnel_.Clear();
    box_ = page.box;
    // Runs are measured in points whatever resolution was asked for.
    TPDFPageSetup points = page;
    points.dpi = 72;
    PrepareUnpaintedFrame(points, frame);
    return true;
}

}  // namespace pdf
