#pragma once

#include "pdf/canvas/generic_canvas.h"
#include "pdf/render/eps_emitter.h"
#include "pdf/render/render_output.h"

namespace pdf {

// Writes what the operators send to an EPS emitter: paths in user space under the emitter's own
// transformation (cm and form matrices are written as concat), colours as PostScript commands at
// painting time, pictures whole, and text as glyph outlines drawn on the outline canvas (in user
// space too) and painted by the rendering mode. Shadings are not written.
class TPDFEPSOutput : public TPDFRenderOutput {
public:
    // outlines: where glyph outlines go (the emitter's own canvas); without one text is not written.
    explicit TPDFEPSOutput(TPDFEPSEmitter &emitter, TPDFGenericCanvas *outlines = nullptr)
        : eps_(emitter), outlines_(outlines) {}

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

    void BeginShowText(const TPDFShownString &shown, const TPDFGraphicsState &st) override;
    void ShowGlyph(const TPDFShownGlyph &glyph, const TPDFGraphicsState &st) override;
    void EndShowText(const TPDFGraphicsState &st) override;

private:
    // Fill (nonzero or even-odd) and stroke of the current path in the state's colours; both
    // together fill inside q ... Q, since the fill ends the path the stroke needs.
    void Paint(int fillRule, bool stroke, const TPDFGraphicsState &st);

    TPDFEPSEmitter &eps_;
    TPDFGenericCanvas *outlines_;
    // Pictures without a name of their own on the page (inline and direct images) are numbered.
    int pictures_ = 0;
    // The text-showing operator in progress and whether it writes outlines.
    TPDFShownString shown_;
    bool drawsText_ = false;
};

}  // namespace pdf
