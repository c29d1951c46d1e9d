#pragma once

// Drawing with the pixel rules the controls' coordinates were designed under: a line leaves out
// its end point, a rectangle (L, T, R, B) covers L <= x < R and T <= y < B, antialiasing is off.
// QPainter includes end points and outlines one pixel wider, so every self-drawn control draws
// through these functions instead of calling the painter directly. They draw on a TCanvas with its
// pen, brush and font colours; a canvas without a painter draws nothing.

#include "platform/color.h"
#include "ui/canvas.h"

#include <QImage>
#include <QRect>
#include <QString>

namespace ui {

// A rectangle as (Left, Top, Right, Bottom) with the right and bottom edges outside it.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TRect FromQRect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const TRect &) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
// Moves every edge inwards by dx and dy (outwards for negative values).
TRect InflateRect(const TRect &r, int dx, int dy);
TRect OffsetRect(const TRect &r, int dx, int dy);

namespace gdi {

// The pen position for LineTo.
void MoveTo(TCanvas &canvas, int x, int y);
// A one-pixel line in the pen colour from the pen position to (x, y), the end point left out;
// the pen position becomes (x, y).
void LineTo(TCanvas &canvas, int x, int y);
// Both steps in one call.
void Line(TCanvas &canvas, int x0, int y0, int x1, int y1);
void SetPixel(TCanvas &canvas, int x, int y, platform::TColor color);

// The rectangle filled with the brush colour (clNone: nothing).
void FillRect(TCanvas &canvas, const TRect &r);
// The same with a given colour.
void FillRect(TCanvas &canvas, const TRect &r, platform::TColor color);
// The outline in the pen colour on the rectangle's outermost pixels, the inside in the brush colour.
void Rectangle(TCanvas &canvas, const TRect &r);
// The outermost pixels of the rectangle in the colour, nothing inside.
void FrameRect(TCanvas &canvas, const TRect &r, platform::TColor color);
// The dotted focus frame: every second pixel of the outermost ring inverted, so drawing it twice
// restores the picture. Needs a painter on a QImage or QPixmap (raster operations).
void DrawFocusRect(TCanvas &canvas, const TRect &r);
// Inverts every pixel of the rectangle (raster operation NOT destination).
void InvertRect(TCanvas &canvas, const TRect &r);

// Text with the top-left corner of its cell at (x, y), in the font colour, not clipped; a brush
// colour other than clNone fills the cell first (opaque background).
void TextOut(TCanvas &canvas, int x, int y, const QString &text);
// Width and height (ascent + descent) of one line of text in the canvas font.
QSize TextExtent(const TCanvas &canvas, const QString &text);
int TextWidth(const TCanvas &canvas, const QString &text);
int TextHeight(const TCanvas &canvas, const QString &text);

// A picture copied to (x, y) unscaled.
void Draw(TCanvas &canvas, int x, int y, const QImage &image);
// A picture stretched into the rectangle.
void StretchDraw(TCanvas &canvas, const TRect &r, const QImage &image);
// A monochrome mask drawn in a colour: every pixel of mask with alpha above half gets the colour at
// (x, y) + its position; the others are left alone.
void DrawMask(TCanvas &canvas, int x, int y, const QImage &mask, platform::TColor color);

}  // namespace gdi
}  // namespace ui
