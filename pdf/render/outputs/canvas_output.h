#pragma once

#include "pdf/canvas/generic_canvas.h"
#include "pdf/canvas/generic_shape.h"
#include "pdf/render/paint/render_output.h"

namespace pdf {

// Draws what the operators send on a canvas: paths in device pixels, the graphics state applied
// when a path is painted, pictures, and text as glyph outlines painted by the rendering mode.
class TPDFCanvasOutput : public TPDFRenderOutput {
public:
    explicit TPDFCanvasOutput(TPDFGenericCanvas &canvas) : canvas_(canvas) {}

    TPDFGenericCanvas &Canvas() const { return canvas_; }

    int SaveState(const TPDFGraphicsState &) override;
    void RestoreState(int saved, const TPDFGraphicsState &restored) override;

    void PaintPath(const TPDFPathPaint &paint) override;

    void DrawImage(const TPDFImagePlacement &image, const TPDFGraphicsState &) override;
    void PaintShading(const TPDFShadingPaint &paint) override;

    // Groups and soft masks become the canvas's layers.
    bool BeginGroup(const TPDFGroup &group) override;
    bool BeginGroupShape(const TPDFGroup &group) override;
    void EndGroupShape() override;
    void EndGroup() override;
    bool BeginSoftMask(const TPDFSoftMask &mask) override;
    int EndSoftMask() override;
    void ReleaseSoftMask(int id) override { canvas_.ReleaseMask(id); }

    // An output on the canvas's cell canvas for the bitmap, which it owns.
    std::unique_ptr<TPDFRenderOutput> NewCellOutput(TPDFBitmap &target) override;
    void PaintTiles(const TPDFTilePaint &tiles) override;

    void BeginText(const TPDFGraphicsState &) override;
    void EndText(const TPDFGraphicsState &) override;
    void ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &st) override;
    bool ClipToGlyphs(const TPDFGlyphRun &run) override;

private:
    // The path's segments in device pixels onto the canvas.
    void AddPath(const TPDFPath &path);
    // Pen, dash, cap, join, stroke colour and alpha onto the canvas.
    void ApplyStrokeState(const TPDFPaintColor &color, const TPDFStrokeStyle &style, const TPDFMatrix &ctm);
    // Fill alpha, fill rule and fill colour onto the canvas.
    void ApplyFillState(const TPDFPaintColor &color, int rule);
    void BeginShowText(const TPDFShownString &shown, const TPDFGraphicsState &st);
    void ShowGlyph(const TPDFGlyphRun &run, std::size_t i, const TPDFGraphicsState &st);
    void EndShowText(const TPDFGraphicsState &st);
    // Fills, strokes or both, by the rendering mode.
    void PaintText(const TPDFGraphicsState &st);
    // Draws the shading's picture over the box (left, top, right, bottom), clipped by clip (which
    // adds the area's path to the canvas) and by the shading's BBox.
    void DrawShading(TPDFShading &shading, const TPDFMatrix &ctm, double alpha, bool background,
                     const TPDFShadingWork &work, const double box[4], const std::function<void()> &clip, int rule);

    TPDFGenericCanvas &canvas_;
    // The glyph run being drawn.
    TPDFShownString shown_;
    bool draws_ = false, glyphFills_ = false, outlines_ = false, type3Fills_ = false, clipMode_ = false;
    // Outlines of text shown in clip modes (4 to 7) since BT, in device space; applied at ET.
    TPDFGenericShape textClip_;
    bool textClipUsed_ = false;
    // Outlines of text filled with a shading pattern, in device space, for the string being shown.
    TPDFGenericShape shadedText_;
    bool shadesText_ = false;
    // How each open layer joins what lies under it.
    std::vector<TPDFLayerComposite> layers_;
    // The canvas holds the shape of the group begun next.
    bool shapeKept_ = false;
    std::vector<const TPDFMaskTransfer *> masks_;
};

}  // namespace pdf
