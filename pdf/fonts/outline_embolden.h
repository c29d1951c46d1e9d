#pragma once

// Bold made from a regular glyph outline, for faces that have no bold of their own.

#include "pdf/canvas/generic_shape.h"

namespace pdf {

// The outline with every contour pushed outward (holes shrink), so that the filled glyph grows
// by strengthX across and strengthY up and down, in the outline's units. Each point of a contour's
// control polygon moves along the bisector of its two edges' normals; which side is outward
// follows the turn of the whole outline, as both TrueType and CFF outlines wind all their outer
// contours one way.
TPDFGenericShape EmboldenedOutline(const TPDFGenericShape &outline, double strengthX, double strengthY);

}  // namespace pdf
