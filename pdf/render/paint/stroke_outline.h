#pragma once

#include "pdf/render/paint/render_output.h"

namespace pdf {

// The area a stroke of the path covers, in device pixels, as polygons to fill with the nonzero
// rule: a band of the width along every segment (curves flattened to a few pixels), a disc at
// every join, and at the ends of open subpaths a disc (round cap) or a half-width extension
// (square cap). Every polygon winds the same way, so overlaps add up instead of cancelling. Dash
// patterns are not followed (the whole line is covered), and miter joins are rounded.
TPDFPath StrokeOutline(const TPDFPath &path, bool close, double width, int cap);

}  // namespace pdf
