#pragma once

#include <cstddef>
#include <string>

#include "pdf/canvas/generic_shape.h"
#include "pdf/canvas/matrix.h"

namespace pdf {

class TPDFGenericCanvas;

// Every glyph source of the renderer: embedded Type 1 and CFF programs, TrueType fonts, Type 3.
class TPDFFontRasterizer {
public:
    virtual ~TPDFFontRasterizer() = default;

    // Draws the named glyph's outline as path segments on the canvas through the matrix; (x, y) is
    // an offset in glyph units applied before the matrix. The caller fills or strokes the path.
    // The first call for a glyph (with or without a canvas) builds its outline; later ones only
    // read the rasterizer, so that several threads may draw glyphs built before at once.
    virtual bool DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName,
                           double x, double y) = 0;
    // What filling the named glyph through matrix costs on an output of that size (ShapeCost), its
    // outline built first when DrawGlyph has not built it yet; nothing for glyphs that are no
    // outlines.
    virtual TPDFShapeCost OutlineCost(const std::string & /*glyphName*/, const TPDFMatrix & /*matrix*/,
                                      double /*outputWidth*/, double /*outputHeight*/) {
        return {};
    }
};

}  // namespace pdf
