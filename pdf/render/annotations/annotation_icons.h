#pragma once

#include <string_view>
#include <vector>

namespace pdf {

class TAppearanceBuilder;

// Annotations shown as a mark of fixed size rather than over their rectangle: notes, attached files
// and sounds as a framed icon, carets; and the endings of lines. Sizes follow what other readers draw.

// The framed icon of a Text, FileAttachment or Sound annotation (name: its Name entry), 20 units
// square and centred on the rectangle (left, bottom, right, top), its frame filled with color
// (white when empty).
void DrawAnnotationIcon(TAppearanceBuilder &b, std::string_view subtype, std::string_view name,
                        const std::vector<double> &color, const double r[4]);

// A caret of 20 by 14 units centred on the rectangle, filled with color (black when empty).
void DrawCaret(TAppearanceBuilder &b, const std::vector<double> &color, const double r[4]);

// The line ending style (a name of LE) at the end point (x, y) of a line whose direction away from
// the line there is (ux, uy), a unit vector; sized by the line width. paint closes a shape that can
// be filled ("B", "f" or "S"); the stroke and fill colours are set already.
void DrawLineEnding(TAppearanceBuilder &b, std::string_view style, double x, double y, double ux, double uy,
                    double width, std::string_view paint);

}  // namespace pdf
