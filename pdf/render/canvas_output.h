#pragma once

#include "pdf/canvas/generic_canvas.h"
#include "pdf/canvas/generic_shape.h"
#include "pdf/render/render_output.h"

namespace pdf {

// Draws what the operators send on a canvas: paths in device pixels, the graphics state applied
// when a path is painted, pictures, and text as glyph outlines painted by the rendering mode.
class TPDFCanvasOutput : public TPDFRenderOutput {
public:
    explicit TPDFCanvasOutput(TPDFGenericCanvas &canvas) : canvas_(canvas) {}

    TPDFGenericCanvas &Canvas() const { return canvas_; }

    int SaveState(const TPDFGraphicsState &) override;
    void RestoreState(int saved, const TPDFGraphicsState &restored) override;

    void BeginPath() override;
    void MoveTo(const TPDFPathPoint &p) override;
    void LineTo(const TPDFPathPoint &p) override;
    void CurveTo(TPDFCurveForm form, const TPDFPathPoint (&p)[3]) override;
    void ClosePath() override;
    void Rectangle(const TPDFPathPoint (&corners)[4]) override;
    void PaintPath(const TPDFPathPaint &paint, const TPDFGraphicsState &st) override;
    void EndPath() override;
    void Clip(int rule) override;

    void DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) override;

    void BeginText(const TPDFGraphicsState &) override;
    void EndText(const TPDFGraphicsState &) override;
    void BeginShowText(const TPDFShownString &shown, const TPDFGraphicsState &st) override;
    void ShowGlyph(const TPDFShownGlyph &glyph, const TPDFGraphicsState &st) override;
    void EndShowText(const TPDFGraphicsState &st) override;

private:
    // Pen, dash, cap, join, stroke colour and alpha of the state onto the canvas.
    void ApplyStrokeState(const TPDFGraphicsState &st);
    // Fill alpha, fill rule and fill colour onto the canvas.
    void ApplyFillState(const TPDFGraphicsState &st, int rule);
    // Fills, strokes or both, by the rendering mode.
    void PaintText(const TPDFGraphicsState &st);

    TPDFGenericCanvas &canvas_;
    // The text-showing operator in progress.
    TPDFShownString shown_;
    bool draws_ = false, glyphFills_ = false, outlines_ = false, type3Fills_ = false, clipMode_ = false;
    // Outlines of text shown in clip modes (4 to 7) since BT, in device space; applied at ET.
    TPDFGenericShape textClip_;
    bool textClipUsed_ = false;
};

}  // namespace pdf
