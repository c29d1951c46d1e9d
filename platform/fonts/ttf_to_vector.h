#pragma once

// The outline of one glyph of an installed font as contours of lines and cubic curves.

#include <memory>
#include <string>
#include <vector>

namespace platform {

// The font to outline: family, style, charset (2 = symbol) and size in points at 96 pixels per
// inch, so that the em is Size * 96 / 72 device units. A face may also be asked for by weight
// (OpenType scale; 0 takes 700 when Bold, else 400) and width class (1 ultra-condensed to 9
// ultra-expanded).
struct TFont {
    std::string Name = "Arial";
    int Size = 28;
    bool Bold = false, Italic = false;
    int Charset = 1;
    int Weight = 0;
    int WidthClass = 5;
};

struct TFontPoint {
    double x = 0, y = 0;
};

// A line from the previous segment's end (or the start point) to (x, y).
struct TFontLine {
    double x = 0, y = 0;
};

// A cubic Bézier curve from the previous end through two control points to (x, y).
struct TFontSpline {
    double c1x = 0, c1y = 0, c2x = 0, c2y = 0, x = 0, y = 0;
};

class TFontCurveCollection {
public:
    struct Segment {
        bool spline;
        TFontLine line;
        TFontSpline curve;
    };
    // One contour per start point; each is closed implicitly back to its start.
    std::vector<TFontPoint> StartPoints;
    std::vector<std::vector<Segment>> Contours;

    void AddStartPoint(double x, double y);
    void AddLine(double x, double y);
    void AddSpline(double c1x, double c1y, double c2x, double c2y, double ex, double ey);
};

class TTTFToVectorConverter {
public:
    virtual ~TTTFToVectorConverter() = default;
    virtual void SetFont(const TFont &font) { Font = font; }
    // Appends the outline of a character (a UTF-16 code unit) in device units, y up, and sets
    // Advance; a font or character that cannot be outlined appends nothing.
    void GetGlyphOutline(unsigned charCode);

    TFont Font;
    TFontCurveCollection Curves;
    int Advance = 0;
};

}  // namespace platform
