#pragma once

#include "pdf/render/outputs/eps_export.h"
#include "pdf/render/outputs/eps_output.h"
#include "pdf/render/targets/render_target.h"

namespace pdf {

// The page as Encapsulated PostScript in its own user space; what was written before a content
// error stays, as for the bitmap, but a page that ran out of work or passed its byte limit leaves
// no text.
class TPDFEPSTarget : public TPDFRenderTarget {
public:
    TPDFEPSTarget() : output_(eps_, &eps_) {}

    bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) override;
    TPDFRenderOutput *Begin(const TPDFPageFrame &frame, TRenderProblem &error) override;
    void End(bool complete) override;
    std::string Failure() const override;

    // The text (complete after a render).
    TPDFEPSExport &EPSExport() { return eps_; }

private:
    TPDFEPSExport eps_;
    TPDFEPSOutput output_;
    TPageBox box_;
    std::int64_t maxBytes_ = 0;
};

}  // namespace pdf
