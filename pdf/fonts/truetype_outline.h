#pragma once

// TrueType glyph outlines as path segments, for the TrueType rasterizers.

#include "pdf/canvas/generic_shape.h"
#include "pdf/canvas/matrix.h"
#include "pdf/fonts/truetype_parser.h"

namespace pdf {

// Composite glyphs may nest; a glyph that includes itself stops at this depth.
constexpr int kMaxCompositeDepth = 8;
// Glyphs one outline may place in all: components that share parts would otherwise multiply.
constexpr int kMaxCompositeGlyphs = 1024;

// Appends the glyph's outline (simple or composite) in font units mapped through the matrix:
// quadratic curves with the implied on-curve points between two off-curve points; a contour
// that starts off the curve starts at its last point when that is on the curve, else at the
// middle of the two. A component that includes a glyph being placed is left out. Returns false for an index outside the font.
bool AppendTrueTypeGlyph(const TPDFTrueTypeParser &font, int glyphIndex, const TPDFMatrix &matrix, TPDFGenericShape &shape);

}  // namespace pdf
