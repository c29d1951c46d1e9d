#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/matrix.h"

namespace pdf {
class TPDFGenericCanvas;
}

namespace pdf {

// What the interpreter writes when it renders to Encapsulated PostScript instead of a canvas.
// Coordinates are the operands as written in the content (user space).
class TPDFEPSEmitter {
public:
    virtual ~TPDFEPSEmitter() = default;
    virtual void EmitSave() = 0;
    virtual void EmitRestore() = 0;
    virtual void EmitConcat(const TPDFMatrix &m) = 0;
    virtual void EmitLineWidth(double width) = 0;
    virtual void EmitLineCap(int cap) = 0;
    virtual void EmitLineJoin(int join) = 0;
    virtual void EmitNewPath() = 0;
    virtual void EmitMoveTo(double x, double y) = 0;
    virtual void EmitLineTo(double x, double y) = 0;
    virtual void EmitCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    // v: the first control point is the current point.
    virtual void EmitCurveFromCurrent(double x2, double y2, double x3, double y3) = 0;
    // y: the second control point is the end point.
    virtual void EmitCurveToEnd(double x1, double y1, double x3, double y3) = 0;
    virtual void EmitClosePath() = 0;
    // A PostScript colour command such as "0.5 setgray".
    virtual void EmitColor(std::string_view psColor) = 0;
    virtual void EmitFill(bool evenOdd) = 0;
    virtual void EmitStroke() = 0;
    virtual void EmitClip(bool evenOdd) = 0;
    virtual void EmitImage(const TPDFBitmap &picture, const std::string &name) = 0;
    // Paints a shading over the clip: the lines of its PostScript dictionary, then shfill.
    virtual void EmitShading(const std::vector<std::string> & /*dictionary*/) {}
    // Clips to the outline a stroke of the current path would cover (at the line width, caps and
    // joins in force) and ends the path.
    virtual void EmitStrokeClip() {}
    // Fills the whole clip in the current colour.
    virtual void EmitFillClip() {}
    // Adds a glyph to the current path: draw puts its outline in glyph space on the canvas it is
    // given, m takes glyph space to user space. An emitter that keeps outlines as procedures writes
    // each distinct outline once and places it by m. False: it keeps none, and the caller draws the
    // outline through m itself. key, when not empty, names the outline within the page (the same
    // key, the same outline), so that an emitter may skip drawing it again.
    // What is emitted from BeginRepeatable to EndRepeatable (a form's content) may be written as a
    // procedure that later identical stretches call. They nest; an EndRepeatable may be missing
    // when the page fails.
    virtual void BeginRepeatable() {}
    virtual void EndRepeatable() {}
    virtual bool EmitGlyph(const std::function<void(TPDFGenericCanvas *)> & /*draw*/, const TPDFMatrix & /*m*/,
                           std::string_view /*key*/ = {}) {
        return false;
    }
};

}  // namespace pdf
