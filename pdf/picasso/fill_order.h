#pragma once

#include <QPainterPath>

namespace pdf {

// The path with its subpaths reordered for Qt's anti-aliasing rasterizer, or the path itself when
// it has few. That rasterizer keeps the cells of each pixel row in a list sorted by x and walks it
// from the left for every cell it adds, so a fill of thousands of small subpaths drawn from left
// to right (dotted rules made of tiny rectangles) costs time quadratic in the subpaths on a row.
// Taken right to left, each new cell lands near the list's head. The coverage it sums is the same
// in any order, so the pixels do not change.
QPainterPath RasterFillOrder(const QPainterPath &path);

}  // namespace pdf
