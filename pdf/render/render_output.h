#pragma once

// Where the content interpreter's operators send what they draw. The operators keep the graphics
// state, the matrices and the path's current point; an output only receives what to paint. Every
// call has a do-nothing default, so an output takes what it needs and ignores the rest, and the
// base class itself is the output that draws nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/matrix.h"
#include "pdf/render/graphics_state.h"
#include "pdf/render/image_cache.h"

namespace pdf {

class TPDFDictionary;
class TPDFFontRasterizer;
class TPDFImageDecoder;
class TPDFIndRef;
class TPDFSeparationColor;
class TPDFType3Rasterizer;
struct TPDFFontRecord;

// A point of a path as the content wrote it (user space) and where it lands (device pixels).
struct TPDFPathPoint {
    TPDFPoint user;
    TPDFPoint device;
};

// How a curve operator gave its control points.
enum class TPDFCurveForm {
    Full,         // c: both control points written
    FromCurrent,  // v: the first control point is the current point (its user coordinates are unknown: NaN)
    ToEnd,        // y: the second control point is the end point
};

// Fill rules as the canvas takes them.
inline constexpr int kNoFill = 0;
inline constexpr int kNonZeroRule = 1;
inline constexpr int kEvenOddRule = 2;

// What a painting operator asks for, with fills and strokes in a pattern already left out.
struct TPDFPathPaint {
    bool close = false;
    int fillRule = kNoFill;
    bool stroke = false;
};

// One placement of an image XObject or inline image.
struct TPDFImagePlacement {
    const TPDFImageDecoder *decoder = nullptr;  // decoded; draws itself on a canvas
    const TPDFBitmap *picture = nullptr;        // the decoder's picture
    TPDFMatrix matrix;                          // the unit square to device pixels
    TPDFImageCache::Key cacheKey{0, 0, -1};     // (0, 0, tint) for images that are not cached
    const TPDFIndRef *reference = nullptr;      // the XObject's reference; nullptr for inline images
    bool inlineImage = false;
    // A stencil mask paints the fill colour where it is set; the picture is decoded in that colour.
    bool stencil = false;
    platform::TColor stencilColor = 0;
    // The picture is a fax image kept as its encoded TIFF (the decoder's KeptBytes()).
    bool keptFax = false;
    // A name for the picture: "<num>.<gen>.R", "Image" for a direct one, "Inline<position>".
    std::string name;
};

// One shown string for text output (the text funnel).
struct TPDFTextRun {
    TPDFMatrix matrix;        // glyph space (thousandths of the em) to device
    std::string text;         // UTF-8
    double height = 0;        // ascent - descent, glyph units
    double width = 0;         // advance of the string, glyph units
    double bottom = 0;        // descent plus rise, glyph units
    double offset = 0;        // where the string starts, glyph units
    double fontSize = 0;      // device length of one em
    std::string fontName;
    std::string color;        // "#RRGGBB"
};

// The font a text-showing operator shows its strings with.
struct TPDFShownString {
    const TPDFFontRecord *font = nullptr;         // nullptr: no font selected
    TPDFFontRasterizer *rasterizer = nullptr;     // nullptr: the glyphs have no outlines
    TPDFType3Rasterizer *type3 = nullptr;         // the rasterizer when the font is a Type 3 font
    int renderMode = 0;                           // Tr
};

// One glyph of a shown string.
struct TPDFShownGlyph {
    std::uint32_t code = 0;
    const std::string &name;  // the rasterizer's glyph name; empty when the code has no glyph
    TPDFMatrix matrix;        // glyph space (thousandths of the em, or the Type 3 glyph space) to device
};

// The text of a glyph code in a font (UTF-8); empty when unknown.
std::string ShownGlyphText(const TPDFFontRecord *font, std::uint32_t code);

class TPDFRenderOutput {
public:
    virtual ~TPDFRenderOutput() = default;

    // ---- Graphics state ------------------------------------------------------------------------
    // q: returns an id the matching RestoreState gets back (0 when the output keeps none).
    virtual int SaveState(const TPDFGraphicsState &) { return 0; }
    // Q (also around Do); restored is the state now in force.
    virtual void RestoreState(int /*saved*/, const TPDFGraphicsState & /*restored*/) {}
    // cm or a form's Matrix: m in user space; state.CTM is already the new device matrix.
    virtual void Concat(const TPDFMatrix & /*m*/, const TPDFGraphicsState &) {}
    // w (after "0 w" became one device pixel), J, j and d.
    virtual void SetLineWidth(double) {}
    virtual void SetLineCap(int) {}
    virtual void SetLineJoin(int) {}
    virtual void SetDash(const std::vector<double> & /*array*/, double /*phase*/) {}
    // A colour operator set the fill or stroke colour; separation is the ink of a Separation or
    // DeviceN space, nullptr for the others.
    virtual void ColorChanged(bool /*fill*/, const TPDFGraphicsState &, const TPDFSeparationColor * /*separation*/) {}
    // gs changed the line state, font or alphas.
    virtual void ExtGStateApplied(const TPDFGraphicsState &) {}

    // ---- Paths ---------------------------------------------------------------------------------
    // The first m or re of a path.
    virtual void BeginPath() {}
    virtual void MoveTo(const TPDFPathPoint &) {}
    virtual void LineTo(const TPDFPathPoint &) {}
    // p are the two control points and the end point as the canvas takes them (for v the first
    // is the current point, for y the second is the end point).
    virtual void CurveTo(TPDFCurveForm, const TPDFPathPoint (&/*p*/)[3]) {}
    virtual void ClosePath() {}
    // re, and a form's box: the corners from (x, y) counter-clockwise; the path is closed after.
    virtual void Rectangle(const TPDFPathPoint (&/*corners*/)[4]) {}
    // S s f F f* B B* b b*: paints and ends the path.
    virtual void PaintPath(const TPDFPathPaint &, const TPDFGraphicsState &) {}
    // n: ends the path without painting it (a clip set before takes effect).
    virtual void EndPath() {}
    // W and W*: the path clips once it ends.
    virtual void Clip(int /*rule*/) {}

    // ---- Images and shadings ---------------------------------------------------------------------
    // Whether pictures are decoded no larger than the device pixels they cover; false decodes
    // them whole.
    virtual bool ImagesAtDeviceSize() const { return true; }
    virtual void DrawImage(const TPDFImagePlacement &, const TPDFGraphicsState &) {}
    // sh: the shading dictionary (or stream), nullptr when the name has none.
    virtual void PaintShading(const TPDFDictionary * /*shading*/, const TPDFGraphicsState &) {}

    // ---- Text ------------------------------------------------------------------------------------
    // BT and ET.
    virtual void BeginText(const TPDFGraphicsState &) {}
    virtual void EndText(const TPDFGraphicsState &) {}
    // Each text-showing operator (Tj TJ ' "): BeginShowText, the glyphs of its strings one by one
    // (when the output wants runs, each string as a whole after its glyphs), EndShowText.
    virtual void BeginShowText(const TPDFShownString &, const TPDFGraphicsState &) {}
    virtual void ShowGlyph(const TPDFShownGlyph &, const TPDFGraphicsState &) {}
    virtual bool WantsTextRuns() const { return false; }
    virtual void ShowTextRun(const TPDFTextRun &) {}
    virtual void EndShowText(const TPDFGraphicsState &) {}
};

}  // namespace pdf
