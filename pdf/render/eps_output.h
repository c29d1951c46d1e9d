#pragma once

#include "pdf/canvas/generic_canvas.h"
#include "pdf/render/eps_emitter.h"
#include "pdf/render/render_output.h"

namespace pdf {

// Writes what the operators send to an EPS emitter: paths in user space under the emitter's own
// transformation (cm and form matrices are written as concat), colours as PostScript commands at
// painting time, pictures whole, and text as glyph outlines drawn on the outline canvas (in user
// space too) and painted by the rendering mode. Shadings are written as shfill (LanguageLevel 3).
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

    void PaintPath(const TPDFPathPaint &paint) override;
    TPDFMatrix BeginPlacement(const TPDFMatrix &m) override;
    void EndPlacement() override;

    bool ImagesAtDeviceSize() const override { return false; }
    void DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) override;

    void ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) override;
    // Written as shfill, clipped to the area when it has one.
    void PaintShading(const TPDFShadingPaint &paint) override;

private:
    // Fill (nonzero or even-odd) and stroke of the current path in the state's colours; both
    // together fill inside q ... Q, since the fill ends the path the stroke needs.
    void Paint(int fillRule, bool stroke, std::string_view fillColor, std::string_view strokeColor);
    void AddPath(const TPDFPath &path);
    void ShowGlyph(const TPDFGlyphRun &run, std::size_t i, const TPDFGraphicsState &st);

    TPDFEPSEmitter &eps_;
    TPDFGenericCanvas *outlines_;
    // Pictures without a name of their own on the page (inline and direct images) are numbered.
    int pictures_ = 0;
    // The glyph run being written.
    TPDFShownString shown_;
    // The key of the glyph being written (kept to reuse its memory).
    std::string glyphKey_;
};

}  // namespace pdf
