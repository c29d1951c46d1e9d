#pragma once

// Where the content interpreter's operators send what they draw. The operators keep the graphics
// state, the matrices and the path's current point; an output only receives what to paint. Every
// call has a do-nothing default, so an output takes what it needs and ignores the rest, and the
// base class itself is the output that draws nothing.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/generic_canvas.h"
#include "pdf/canvas/matrix.h"
#include "pdf/render/paint/graphics_state.h"
#include "pdf/render/paint/image_cache.h"
#include "pdf/render/paint/shading_work.h"

namespace pdf {

class TPDFDictionary;
class TPDFFontRasterizer;
class TPDFGenericCanvas;
class TPDFImageDecoder;
class TPDFIndRef;
class TPDFRenderOutput;
class TPDFSeparationColor;
class TPDFShading;
class TPDFStream;
class TPDFType3Rasterizer;
struct TPDFFontRecord;

// A point of a path as the content wrote it (user space) and where it lands (device pixels).
struct TPDFPathPoint {
    TPDFPoint user;
    TPDFPoint device;
};

// How a curve operator gave its control points.
enum class TPDFCurveForm : std::uint8_t {
    Full,         // c: both control points written
    FromCurrent,  // v: the first control point is the current point (its user coordinates are unknown: NaN)
    ToEnd,        // y: the second control point is the end point
};

// Fill rules as the canvas takes them.
inline constexpr int kNoFill = 0;
inline constexpr int kNonZeroRule = 1;
inline constexpr int kEvenOddRule = 2;

// The path operators in the order the content wrote them.
enum class TPDFPathVerb : std::uint8_t { Move, Line, Curve, Close, Rectangle };

// One operator of a path with its points: one for Move and Line; the two control points and the
// end point for Curve (as the canvas takes them: for v the first is the current point, for y the
// second is the end point); none for Close; the four corners from (x, y) counter-clockwise for
// Rectangle, which closes after them.
struct TPDFPathSegment {
    TPDFPathVerb verb;
    TPDFCurveForm form;
    const TPDFPathPoint *points;
};

// A path as the content built it since the last painting operator. The points sit in one array
// beside the verbs, so that a long path costs a point per line and little more.
class TPDFPath {
public:
    // An m or re started the path; without one its segments continue where the last path ended.
    bool Begun() const { return begun_; }
    bool Empty() const { return verbs_.empty(); }
    std::size_t Size() const { return verbs_.size(); }

    void Begin() { begun_ = true; }
    void Add(TPDFPathVerb verb, std::initializer_list<TPDFPathPoint> points,
             TPDFCurveForm form = TPDFCurveForm::Full) {
        verbs_.push_back({verb, form});
        points_.insert(points_.end(), points);
    }
    void Clear() {
        begun_ = false;
        verbs_.clear();
        points_.clear();
    }

    // Calls visit with each segment in order.
    template <class Visit>
    void ForEachSegment(Visit &&visit) const {
        std::size_t at = 0;
        for (const Verb &v : verbs_) {
            visit(TPDFPathSegment{v.verb, v.form, points_.data() + at});
            at += PointCount(v.verb);
        }
    }

    static constexpr std::size_t PointCount(TPDFPathVerb verb) {
        constexpr std::size_t kCounts[] = {1, 1, 3, 0, 4};
        return kCounts[static_cast<std::size_t>(verb)];
    }

private:
    struct Verb {
        TPDFPathVerb verb;
        TPDFCurveForm form;
    };
    bool begun_ = false;
    std::vector<Verb> verbs_;
    std::vector<TPDFPathPoint> points_;
};

// A colour something is painted in.
struct TPDFPaintColor {
    platform::TColor color = 0;
    double alpha = 1;
    std::string_view space;    // "DeviceGray", "DeviceRGB", "DeviceCMYK", "Separation:<key>" or "Pattern"
    std::string_view psColor;  // the PostScript that sets it
};

// How a path is stroked; width and dashes in user units, mapped to the device by the path's matrix.
struct TPDFStrokeStyle {
    double width = 1;
    int cap = 0;
    int join = 0;
    std::span<const double> dash;
    double dashPhase = 0;
    double miterLimit = 10;
};

// The colours and stroke style a state paints with (views into the state).
inline TPDFPaintColor FillPaint(const TPDFGraphicsState &st) {
    return {st.FillColor, st.FillAlpha, st.FillColorSpace, st.FillPSColor};
}
inline TPDFPaintColor StrokePaint(const TPDFGraphicsState &st) {
    return {st.StrokeColor, st.StrokeAlpha, st.StrokeColorSpace, st.StrokePSColor};
}
inline TPDFStrokeStyle StrokeStyle(const TPDFGraphicsState &st) {
    return {st.LineWidth, st.LineCap, st.LineJoin, st.DashArray, st.DashPhase, st.MiterLimit};
}

// One painting operator (S s f F f* B B* b b* n) with everything it paints: the finished path,
// what happens to it, its matrix, colours and stroke style. A clip set by W or W* joins the clip
// after the path is painted, so a fill is not clipped by its own path.
struct TPDFPathPaint {
    explicit TPDFPathPaint(const TPDFPath &p) : path(p) {}

    const TPDFPath &path;
    TPDFMatrix ctm;            // user space to device pixels
    bool close = false;        // s b b*: the path is closed before it is painted
    int fillRule = kNoFill;    // with fills in a pattern already left out
    bool stroke = false;       // with strokes in a pattern already left out
    int clipRule = kNoFill;    // W or W* before the painting operator
    bool endsOnly = false;     // n: the path ends without painting
    // The content ended before a painting operator: the path is handed over as it is, neither
    // painted nor ended (a canvas keeps it, as it would keep a path still being built).
    bool unfinished = false;
    TPDFPaintColor fill, strokeColor;
    TPDFStrokeStyle style;
};

// A shading painted over an area: the sh operator paints it over the whole clip (area nullptr);
// a fill in a shading pattern paints it inside the path.
struct TPDFShadingPaint {
    const TPDFDictionary *shading = nullptr;  // the shading dictionary (or stream); nullptr when the name has none
    const TPDFStream *stream = nullptr;       // the shading's stream (mesh data) when it is one
    TPDFMatrix ctm;                           // the shading's space to device pixels
    TPDFMatrix userCtm;                       // the user space in force (its paths) to device pixels
    double alpha = 1;
    const TPDFPath *area = nullptr;
    // A stroke in a shading pattern: the path as stroked (area is then its outline in device
    // pixels), closed first when closeStroke is set; an output that strokes by itself clips to it.
    const TPDFPath *stroked = nullptr;
    bool closeStroke = false;
    int fillRule = kNonZeroRule;
    // The shading read and ready to rasterize; nullptr when it cannot be drawn.
    TPDFShading *source = nullptr;
    // Its owner, for a display list that paints it after the interpreter let it go.
    std::shared_ptr<TPDFShading> held;
    // The device box worth painting: the clip's, the area's and the output's, left, top, right, bottom.
    double box[4] = {0, 0, 0, 0};
    // A shading pattern fills its area with its Background where the shading leaves gaps; sh does not.
    bool background = false;
    // Counts the work of rasterizing (throws when the render has none left).
    TPDFShadingWork work;
};

// A transparency group: a form with a Group, or a soft mask's content. What is painted between
// BeginGroup and EndGroup is composited as one.
struct TPDFGroup {
    double bbox[4] = {0, 0, 0, 0};  // the form's box in its space
    TPDFMatrix ctm;                 // the form's space to device pixels
    bool isolated = false;
    bool knockout = false;
    std::string_view blendMode = "Normal";
    double alpha = 1;
    const TPDFDictionary *softMask = nullptr;  // the SMask dictionary in force; nullptr: none
    TPDFBlendMode blend = TPDFBlendMode::Normal;
    int mask = 0;  // the output's soft mask from EndSoftMask; 0: none
};

// A soft mask's group: what is painted between BeginSoftMask and EndSoftMask makes the mask.
struct TPDFSoftMask {
    double bbox[4] = {0, 0, 0, 0};  // the group's box in its space
    TPDFMatrix ctm;                 // the group's space to device pixels
    bool luminosity = true;         // false: the group's alpha
    platform::TColor backdrop = 0;  // behind the group (luminosity)
    const TPDFMaskTransfer *transfer = nullptr;
};

// A tiling pattern cell: what is painted between BeginTiling and EndTiling is one cell, repeated
// by the steps over the area being filled.
struct TPDFTiling {
    double bbox[4] = {0, 0, 0, 0};  // the cell in pattern space
    double xStep = 0, yStep = 0;
    TPDFMatrix ctm;                 // pattern space to device pixels
    int paintType = 1;              // 1 coloured, 2 uncoloured
};

// A path painted with a tiling pattern's cell drawn once as a bitmap and repeated: the paint's
// fill rule, or its stroke, says which (one of them).
struct TPDFTilePaint {
    explicit TPDFTilePaint(const TPDFPathPaint &p) : paint(p) {}
    const TPDFPathPaint &paint;
    TPDFTiles tiles;
};

// One placement of an image XObject or inline image.
struct TPDFImagePlacement {
    const TPDFImageDecoder *decoder = nullptr;  // decoded; draws itself on a canvas (nullptr: not decoded)
    // The decoder's owner, for a display list that places it after the interpreter let it go.
    std::shared_ptr<const TPDFImageDecoder> held;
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
    // The XObject's resource name with its "/" (empty for inline images).
    std::string resourceName;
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
    // False for a word that follows a word break inside its string (word runs only): it never
    // continues an earlier run.
    bool joinable = true;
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
    std::string name;   // the rasterizer's glyph name; empty when the code has no glyph
    TPDFMatrix matrix;  // glyph space (thousandths of the em, or the Type 3 glyph space) to device
    std::int64_t work = 0;  // what showing it counted; an output drawing it paces the clock by it
};

// What one text-showing operator (Tj TJ ' ") shows: its font, its glyphs in order and, for an
// output that wants them, the text of its strings (or words).
struct TPDFGlyphRun {
    TPDFShownString shown;
    std::vector<TPDFShownGlyph> glyphs;
    std::vector<TPDFTextRun> texts;
    // For each text, how many glyphs were shown when it was complete.
    std::vector<std::size_t> textEnds;
    // Draws Type 3 glyph i on output through matrix: its procedure runs through the interpreter
    // (which may show text in turn). The output drawing the run makes the glyph's output (on the
    // canvas the glyph lands on); nullptr draws nothing but still counts the glyph as shown. Set
    // when the font is a Type 3 font.
    std::function<void(std::size_t i, TPDFRenderOutput *output, const TPDFMatrix &matrix)> drawType3;
};

// The text of a glyph code in a font (UTF-8); empty when unknown. A composite font's code whose
// ToUnicode map says nothing gives the text of its CID in the font's collection.
std::string ShownGlyphText(const TPDFFontRecord *font, std::uint32_t code, std::uint32_t cid = 0);

// Told the work of each glyph an output rasterises, counted when the text showed it: the render's
// clock is read by it while a long run of glyphs is drawn. False: the render is out of time, and
// the rest of the run is left out.
using TPDFGlyphPace = std::function<bool(std::int64_t work)>;

class TPDFRenderOutput {
public:
    virtual ~TPDFRenderOutput() = default;

    // Set by the render that draws on this output.
    void SetGlyphPace(TPDFGlyphPace pace) { glyphPace_ = std::move(pace); }
    // False when the render has no time left for the glyph.
    bool PaceGlyph(const TPDFShownGlyph &glyph) const { return !glyphPace_ || glyphPace_(glyph.work); }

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

    // ---- Paths -------------------------------------------------------------------------------
    // S s f F f* B B* b b* and n, each with its finished path.
    virtual void PaintPath(const TPDFPathPaint &) {}

    // ---- Images and shadings ---------------------------------------------------------------------
    // Whether pictures are decoded no larger than the device pixels they cover; false decodes
    // them whole.
    virtual bool ImagesAtDeviceSize() const { return true; }
    // Whether fax-coded image XObjects are kept as their encoded TIFF instead of being decoded.
    virtual bool KeepsEncodedFax() const { return false; }
    // Whether images are decoded at all: an output that only notes where they were placed gets
    // placements without a picture (decoder and picture nullptr), and a page of photographs costs
    // it no more than their streams' reading.
    virtual bool DecodesImages() const { return true; }
    virtual void DrawImage(const TPDFImagePlacement &, const TPDFGraphicsState &) {}
    virtual void PaintShading(const TPDFShadingPaint &) {}

    // ---- Groups, patterns and placed contents -------------------------------------------------
    // BeginGroup returns false when the output draws the group's content as it comes (no EndGroup
    // follows then).
    virtual bool BeginGroup(const TPDFGroup &) { return false; }
    virtual void EndGroup() {}
    // A non-isolated group in a blend mode other than Normal is painted twice: first between
    // BeginGroupShape and EndGroupShape, which lays nothing down and keeps where and how opaque
    // the group paints, then as the group itself over the page, whose own share that shape lets
    // the output take out again. BeginGroupShape returns false when the output needs no shape.
    virtual bool BeginGroupShape(const TPDFGroup &) { return false; }
    virtual void EndGroupShape() {}
    // A soft mask: false when the output keeps none (its content is then not interpreted);
    // EndSoftMask gives the mask's id for TPDFGroup::mask and the state, ReleaseSoftMask drops it.
    virtual bool BeginSoftMask(const TPDFSoftMask &) { return false; }
    virtual int EndSoftMask() { return 0; }
    virtual void ReleaseSoftMask(int /*id*/) {}
    virtual void BeginTiling(const TPDFTiling &) {}
    virtual void EndTiling() {}
    // An output painting on the bitmap, to draw a pattern cell on once (the cell is complete when
    // the output is destroyed); nullptr when the output has none (the cell's content is then sent
    // to this output tile by tile, clipped to the path).
    virtual std::unique_ptr<TPDFRenderOutput> NewCellOutput(TPDFBitmap & /*target*/) { return nullptr; }
    // Paints a path with the cell an output from NewCellOutput drew.
    virtual void PaintTiles(const TPDFTilePaint &) {}
    // An annotation appearance placed on the page: m maps its form space to the page's user
    // space. Returns what the device matrix is multiplied by for its content: m for an output
    // that draws in device space, the identity for one that writes the placement into a state of
    // its own. EndPlacement follows the content.
    virtual TPDFMatrix BeginPlacement(const TPDFMatrix &m) { return m; }
    virtual void EndPlacement() {}
    // A form XObject's content, from its box's clip on, in the form's own space (its matrix is
    // already concatenated): the same form drawn again sends the same calls, unless the state it
    // inherits differs. EndForm does not follow when the content throws.
    virtual void BeginForm() {}
    virtual void EndForm() {}

    // ---- Text ------------------------------------------------------------------------------------
    // BT and ET.
    virtual void BeginText(const TPDFGraphicsState &) {}
    virtual void EndText(const TPDFGraphicsState &) {}
    // Each text-showing operator with its glyphs (and its texts when the output wants them).
    virtual void ShowGlyphs(const TPDFGlyphRun &, const TPDFGraphicsState &) {}
    // Joins the outlines of the run's glyphs to the clip now (to paint them with a pattern);
    // false when the output cannot (nothing changed).
    virtual bool ClipToGlyphs(const TPDFGlyphRun &) { return false; }
    // Joins the area a stroke of the paint's path covers (its width, caps and joins) to the clip,
    // to paint the stroke with a tiling pattern; false when the output cannot (nothing changed).
    virtual bool ClipToStroke(const TPDFPathPaint &) { return false; }
    virtual bool WantsTextRuns() const { return false; }
    // Texts word by word instead of string by string (a blank ends a word).
    virtual bool WantsWordRuns() const { return false; }
    // Whether the output draws the glyphs' outlines: a glyph then counts as much work as its
    // outline's size on the device, which takes building and measuring the outline; an output that
    // only reads the text counts each glyph as one step.
    virtual bool DrawsGlyphOutlines() const { return true; }

private:
    TPDFGlyphPace glyphPace_;
};

}  // namespace pdf
