#pragma once

#include "pdf/canvas/generic_canvas.h"
#include "pdf/render/outputs/eps_emitter.h"
#include "pdf/render/paint/render_output.h"

namespace pdf {

// Writes what the operators send to an EPS emitter: paths in user space under the emitter's own
// transformation (cm and form matrices are written as concat), colours as PostScript commands at
// painting time, pictures whole, and text as glyph outlines drawn on the outline canvas (in user
// space too) and painted by the rendering mode. Shadings, and fills, strokes and text in a shading
// pattern, are written as shfill (LanguageLevel 3) clipped to what they paint.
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
    void BeginForm() override { eps_.BeginRepeatable(); }
    void EndForm() override { eps_.EndRepeatable(); }

    bool ImagesAtDeviceSize() const override { return false; }
    void DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) override;

    // Text in a clipping mode (4 to 7) joins its glyphs to the clip at the end of the text object,
    // as one path: the glyphs are kept until then.
    void BeginText(const TPDFGraphicsState &st) override;
    void EndText(const TPDFGraphicsState &st) override;
    void ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) override;
    // Text in a tiling pattern: the cells are drawn inside the glyphs' outlines.
    bool ClipToGlyphs(const TPDFGlyphRun &run) override;
    // A stroke in a tiling pattern: the cells are drawn inside the stroke's outline.
    bool ClipToStroke(const TPDFPathPaint &paint) override;
    // Written as shfill, clipped to the area (a stroke's to the outline of its path) when it has
    // one, under the shading's matrix relative to the user space.
    void PaintShading(const TPDFShadingPaint &paint) override;

private:
    // Fill (nonzero or even-odd) and stroke of the current path in the state's colours; both
    // together fill inside q ... Q, since the fill ends the path the stroke needs.
    void Paint(int fillRule, bool stroke, std::string_view fillColor, std::string_view strokeColor);
    void AddPath(const TPDFPath &path);
    void ShowGlyph(const TPDFGlyphRun &run, std::size_t i, const TPDFGraphicsState &st);
    // Paints a shading inside the current path, in a state of its own (the path is back after it):
    // clipped by rule, or to the stroke's outline when rule is kNoFill and stroke is set, or over
    // the whole clip without either; ctm places the shading, userCtm is the space the PostScript
    // state stands in. A pattern's Background (when background is set) is painted first. The
    // functions sampled for it are counted through work.
    void ShadeInside(const TPDFObject *shading, const TPDFMatrix &ctm, const TPDFMatrix &userCtm, int rule, bool stroke,
                     bool background, const TPDFShadingWork &work);

    TPDFEPSEmitter &eps_;
    TPDFGenericCanvas *outlines_;
    // Pictures without a name of their own on the page (inline and direct images) are numbered.
    int pictures_ = 0;
    // The glyph run being written.
    TPDFShownString shown_;
    // The key of the glyph being written (kept to reuse its memory).
    std::string glyphKey_;
    // The glyphs of the text object that clip, each with its placement in user space.
    struct TClipGlyph {
        TPDFFontRasterizer *rasterizer = nullptr;
        std::string name;
        TPDFMatrix matrix;
    };
    std::vector<TClipGlyph> clipGlyphs_;
    bool clipsText_ = false;
    // Device to user space of the run shown last (a clip to its glyphs follows it).
    TPDFMatrix toUser_;
    bool ctmKnown_ = false;
    // Clips to the glyphs' outlines and ends the path.
    void WriteClip(const std::vector<TClipGlyph> &glyphs);
};

}  // namespace pdf
