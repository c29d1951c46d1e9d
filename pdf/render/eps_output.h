#pragma once

#include "pdf/render/eps_emitter.h"
#include "pdf/render/render_output.h"

namespace pdf {

// Writes what the operators send to an EPS emitter: paths in user space under the emitter's own
// transformation (cm and form matrices are written as concat), colours as PostScript commands at
// painting time, and pictures whole. Text and shadings are not written.
class TPDFEPSOutput : public TPDFRenderOutput {
public:
    explicit TPDFEPSOutput(TPDFEPSEmitter &emitter) : eps_(emitter) {}

    int SaveState(const TPDFGraphicsState &) override;
    void RestoreState(int saved, const TPDFGraphicsState &restored) override;
    void Concat(const TPDFMatrix &m, const TPDFGraphicsState &) override;
    void SetLineWidth(double width) override;
    void SetLineCap(int cap) override;
    void SetLineJoin(int join) override;

    void BeginPath() override;
    void MoveTo(const TPDFPathPoint &p) override;
    void LineTo(const TPDFPathPoint &p) override;
    void CurveTo(TPDFCurveForm form, const TPDFPathPoint (&p)[3]) override;
    void ClosePath() override;
    void Rectangle(const TPDFPathPoint (&corners)[4]) override;
    void PaintPath(const TPDFPathPaint &paint, const TPDFGraphicsState &st) override;
    void Clip(int rule) override;

    bool ImagesAtDeviceSize() const override { return false; }
    void DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) override;

private:
    TPDFEPSEmitter &eps_;
};

}  // namespace pdf
