#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/blend_mode.h"
#include "pdf/canvas/matrix.h"
#include "platform/color.h"

namespace pdf {

class TPDFLayerMemory;

// A pattern cell drawn at device resolution and repeated over the plane: cell pixel (x, y) lands at
// cellToDevice(x, y), and the cell repeats by its own width and height in its pixel space.
struct TPDFTiles {
    const TPDFBitmap *cell = nullptr;  // straight alpha: where it is transparent the backdrop shows
    TPDFMatrix cellToDevice;
    // The device box the painted path lies in (left, top, right, bottom): where tiles are needed.
    double area[4] = {0, 0, 0, 0};
};

// How a layer joins what lies under it when it ends.
struct TPDFLayerComposite {
    TPDFBlendMode blend = TPDFBlendMode::Normal;
    double alpha = 1;
    int mask = 0;  // a soft mask from EndMaskLayer; 0: none
};

// A soft mask's values 0..255 mapped through its transfer function.
using TPDFMaskTransfer = std::array<std::uint8_t, 256>;

// The drawing interface of the page renderer, the glyph rasterizers and the image decoder.
// Coordinates are doubles in device pixels, y downwards. The first ten operations are the
// path-and-image core every back end implements; the rest carry the pen, colour, clip and
// state of the drawing canvas.
class TPDFGenericCanvas {
public:
    virtual ~TPDFGenericCanvas() = default;

    virtual void BeginPath() = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    // Cubic Bézier from the current point through (x1, y1) and (x2, y2) to (x3, y3).
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    // Quadratic Bézier from the current point through (x1, y1) to (x2, y2).
    virtual void QuadCurveTo(double x1, double y1, double x2, double y2) = 0;
    virtual void ClosePath() = 0;
    virtual void StrokePath() = 0;
    virtual void FillPath() = 0;
    virtual void FillStrokePath() = 0;
    // Draws the bitmap onto the parallelogram of its upper-left, upper-right and lower-left corners.
    virtual void DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2, double x3,
                           double y3) = 0;

    // Pen and colour state: each value takes effect at the next painting operation.
    virtual void SetFillColor(platform::TColor color) = 0;
    virtual void SetStrokeColor(platform::TColor color) = 0;
    // Pen width in device pixels.
    virtual void SetLineWidth(double width) = 0;
    // 0 butt, 1 round, 2 projecting square.
    virtual void SetLineCap(int cap) = 0;
    // 0 miter, 1 round, 2 bevel.
    virtual void SetLineJoin(int join) = 0;
    // The longest miter join as a ratio of miter length to line width (longer ones are bevelled);
    // canvases without one keep their own.
    virtual void SetMiterLimit(double /*limit*/) {}
    // Dash lengths and phase in multiples of the line width; an empty array is a solid line.
    virtual void SetDash(const std::vector<float> &lengths, double phase) = 0;
    // 0..1 for the following strokes and fills.
    virtual void SetStrokeAlpha(double alpha) = 0;
    virtual void SetFillAlpha(double alpha) = 0;
    // 1 nonzero winding, 2 even-odd; other values are stored but change no path.
    virtual void SetFillMode(int rule) = 0;

    // Clipping: the current path joins the clip after it is next painted or flushed.
    virtual void Clip(int rule) = 0;
    // Ends the path without painting (operator n), applying a pending clip.
    virtual void FlushPath() = 0;
    // Remembers the current clip; returns its id (0 when the canvas cannot clip).
    virtual int SaveClip() = 0;
    // Replaces the clip with the one saved under the id.
    virtual void RestoreClip(int id) = 0;
    // Saves the graphics state (clip included); returns its id, 0 when nothing was saved.
    virtual int SaveState() = 0;
    // Restores the state saved under the id, dropping every state saved after it.
    virtual void RestoreState(int id) = 0;

    // Draws the whole bitmap stretched into the rectangle.
    virtual void DrawBitmapRect(const TPDFBitmap &bitmap, double x, double y, double w, double h) = 0;

    // Draws a glyph's outline as path segments on the canvas given, through the matrix given.
    using GlyphOutline = std::function<void(TPDFGenericCanvas &canvas, const TPDFMatrix &matrix)>;
    // True when the canvas keeps the coverage of the glyphs it fills (FillGlyph): the text
    // operators then fill glyph by glyph instead of a string's outlines as one path.
    virtual bool CachesGlyphs() const { return false; }
    // Fills one glyph with the fill colour and alpha (nonzero rule), placed by matrix. Glyphs of one
    // font with one name have one outline, so a raster canvas may reuse the coverage it computed for
    // an earlier glyph of that font, name and matrix. This default fills the outline as a path.
    virtual void FillGlyph(const void * /*font*/, const std::string & /*name*/, const TPDFMatrix &matrix,
                           const GlyphOutline &outline) {
        BeginPath();
        SetFillMode(1);
        outline(*this, matrix);
        FillPath();
    }
    // Draws an uncoloured glyph that paints only in the fill colour at full alpha and stays inside
    // box (glyph space: llx lly urx ury): draw paints it on the canvas given through the matrix
    // given. A raster canvas may keep its coverage as for FillGlyph; this default just draws it.
    virtual void FillGlyphDrawing(const void * /*font*/, const std::string & /*name*/, const TPDFMatrix &matrix,
                                  const double (&/*box*/)[4], const GlyphOutline &draw) {
        draw(*this, matrix);
    }

    // ---- Bands -------------------------------------------------------------------------------
    // The canvas's bitmap holds the rows of a page pageHeight rows high from row top on: drawing
    // still takes the page's device pixels, so every pixel comes out as on the whole page. Before
    // anything is drawn; false when the canvas cannot (the page is then drawn whole).
    virtual bool SetBand(int /*top*/, int /*pageHeight*/) { return false; }
    // The page rows a band's canvas holds, top (inclusive) to bottom; false for a canvas that
    // holds no band.
    virtual bool BandRows(int & /*top*/, int & /*bottom*/) const { return false; }
    // The layers of the page's bands drawn at once on other canvases: this canvas holds groups and
    // soft masks only while none of the others does. Before anything is drawn.
    virtual void ShareLayerMemory(std::shared_ptr<TPDFLayerMemory> /*memory*/) {}

    // A canvas of the same kind and settings painting on the bitmap, for drawing a pattern cell
    // once; nullptr when this canvas cannot make one (the cell's content then comes tile by tile).
    virtual std::unique_ptr<TPDFGenericCanvas> MakeCellCanvas(TPDFBitmap & /*target*/) { return nullptr; }
    // Fills the current path with the tiles (rule 1 nonzero, 2 even-odd) at the fill alpha. This
    // default clips to the path and places the tiles one by one over the area, at most kMaxTiles.
    virtual void FillPathWithTiles(const TPDFTiles &tiles, int rule);
    // Strokes the current path with the pen state, painted with the tiles. This default strokes in
    // the cell's average colour.
    virtual void StrokePathWithTiles(const TPDFTiles &tiles);
    static constexpr long kMaxTiles = 10000;

    // ---- Transparency ------------------------------------------------------------------------
    // A canvas that composites keeps layers: what is drawn between BeginLayer and EndLayer lands
    // on a transparent layer over the device box (left, top, right, bottom; the current clip
    // bounds it too) and is then blended onto what lies under it as one. In a knockout layer each
    // painting replaces what the layer holds under it instead of covering it. False when the
    // canvas keeps no layers: drawing then goes on where it is, and EndLayer must not follow.
    virtual bool BeginLayer(const double (&/*box*/)[4], bool /*knockout*/) { return false; }
    virtual void EndLayer(const TPDFLayerComposite &) {}
    // A layer for a group that sees what lies under it (non-isolated): it starts as a copy of the
    // surface under the box, so that blended marks inside mix with the page, and EndLayer weighs
    // it against that surface by the composite's alpha and mask (its blend mode is not used). In a
    // knockout one each painting is composited with the surface as the layer began, not with the
    // paintings before it, and replaces what the layer holds under its own shape.
    // False when the canvas keeps no such layers; BeginLayer may then be asked instead.
    virtual bool BeginBackdropLayer(const double (&/*box*/)[4], bool /*knockout*/) { return false; }
    // Ends the top layer (from BeginLayer) without laying it down and keeps its alpha as the
    // group's shape for the backdrop layer begun next over the same box: that layer's EndLayer
    // then takes the backdrop's share out and blends the rest by the composite's mode. False when
    // nothing is kept (the backdrop layer then ignores the mode).
    virtual bool KeepLayerShape() { return false; }
    // A soft mask: what is drawn until EndMaskLayer, unclipped, on a layer over the device box
    // that starts in the backdrop colour (luminosity) or transparent (alpha), becomes a mask of
    // the luminosity or alpha, mapped through the transfer table (nullptr: as it is). Outside the
    // box the mask has the backdrop's value. BeginMaskLayer returns false when the canvas keeps
    // no masks (then EndMaskLayer must not follow); EndMaskLayer returns the mask's id.
    virtual bool BeginMaskLayer(const double (&/*box*/)[4], bool /*luminosity*/, platform::TColor /*backdrop*/) {
        return false;
    }
    virtual int EndMaskLayer(const TPDFMaskTransfer * /*transfer*/) { return 0; }
    // The mask is no longer used.
    virtual void ReleaseMask(int /*id*/) {}
};

// The renderer's entry for the clip operators W and W*: sets the rule and marks the clip pending.
inline void CanvasSetFillMode(TPDFGenericCanvas &canvas, int rule) { canvas.Clip(rule); }

}  // namespace pdf
