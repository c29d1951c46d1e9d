/*
 * Draws with the controls' exclusive-edge pixel rules on top of QPainter. Every coloured fill goes
 * through Fill, which skips a missing painter, clNone and empty sizes. LineTo draws straight lines
 * as fills and sloped ones pixel by pixel, and the focus and invert functions use the
 * NOT-destination raster operation.
 */
#include "ui/gdi.h"

#include "ui/color.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace ui {

// InflateRect grows every edge outwards for positive dx and dy. Rectangle passes -1 to get the
// inside.
TRect InflateRect(const TRect &r, int dx, int dy) { return {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy}; }
TRect OffsetRect(const TRect &r, int dx, int dy) { return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

namespace gdi {
namespace {

void Fill(TCanvas &canvas, int x, int y, int w, int h, platform::TColor color) {
    if (canvas.Painter == nullptr || color == platform::clNone || w <= 0 || h <= 0)
        return;
    canvas.Painter->fillRect(QRect(x, y, w, h), ColorToQColor(color));
}

}  // namespace

void MoveTo(TCanvas &canvas, int x, int y) { canvas.PenPos = QPoint(x, y); }

void LineTo(TCanvas &canvas, int x, int y) {
    const int x0 = canvas.PenPos.x();
    const int y0 = canvas.PenPos.y();
    // The pen moves even when nothing is drawn, so MoveTo and LineTo chains stay consistent.
    canvas.PenPos = QPoint(x, y);
    if (canvas.Painter == nullptr || canvas.PenColor == platform::clNone)
        return;
    const platform::TColor pen = canvas.PenColor;
    // Straight lines as one fill, the common case in frames and grips.
    if (y0 == y) {
        // The start is covered and the end left out in both directions. For example, (5,3) to
        // (2,3) fills x from 3 to 5.
        if (x > x0)
            Fill(canvas, x0, y, x - x0, 1, pen);
        else if (x < x0)
            Fill(canvas, x + 1, y, x0 - x, 1, pen);
        return;
    }
    if (x0 == x) {
        if (y > y0)
            Fill(canvas, x, y0, 1, y - y0, pen);
        else
            Fill(canvas, x, y + 1, 1, y0 - y, pen);
        return;
    }
    // Bresenham over the major axis, stopping one pixel short of the end point.
    const int dx = std::abs(x - x0);
    const int dy = std::abs(y - y0);
    const int sx = x > x0 ? 1 : -1;
    const int sy = y > y0 ? 1 : -1;
    int err = dx - dy;
    int cx = x0;
    int cy = y0;
    const int steps = dx > dy ? dx : dy;
    // Plots max(dx, dy) pixels from the start point. For example, (0,0) to (3,1) plots (0,0),
    // (1,0) and (2,1), and never (3,1).
    for (int i = 0; i < steps; ++i) {
        Fill(canvas, cx, cy, 1, 1, pen);
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            cx += sx;
        }
        if (e2 < dx) {
            err += dx;
            cy += sy;
        }
    }
}

void Line(TCanvas &canvas, int x0, int y0, int x1, int y1) {
    MoveTo(canvas, x0, y0);
    LineTo(canvas, x1, y1);
}

void SetPixel(TCanvas &canvas, int x, int y, platform::TColor color) { Fill(canvas, x, y, 1, 1, color); }

void FillRect(TCanvas &canvas, const TRect &r) { FillRect(canvas, r, canvas.BrushColor); }

void FillRect(TCanvas &canvas, const TRect &r, platform::TColor color) {
    Fill(canvas, r.Left, r.Top, r.Width(), r.Height(), color);
}

void Rectangle(TCanvas &canvas, const TRect &r) {
    if (r.IsEmpty())
        return;
    // The inside is filled first, then framed. A 2 by 2 rectangle has an empty inside, so Fill
    // skips it.
    FillRect(canvas, InflateRect(r, -1, -1));
    FrameRect(canvas, r, canvas.PenColor);
}

void FrameRect(TCanvas &canvas, const TRect &r, platform::TColor color) {
    if (r.IsEmpty())
        return;
    Fill(canvas, r.Left, r.Top, r.Width(), 1, color);
    Fill(canvas, r.Left, r.Bottom - 1, r.Width(), 1, color);
    // The side strips leave out the corners that the top and bottom rows already cover. For a
    // rectangle one pixel high, their height is -1 and Fill skips them.
    Fill(canvas, r.Left, r.Top + 1, 1, r.Height() - 2, color);
    Fill(canvas, r.Right - 1, r.Top + 1, 1, r.Height() - 2, color);
}

void DrawFocusRect(TCanvas &canvas, const TRect &r) {
    if (canvas.Painter == nullptr || r.IsEmpty())
        return;
    QPainter &p = *canvas.Painter;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    // Dots on pixels whose coordinates sum to an even number, the same on every side.
    for (int x = r.Left; x < r.Right; ++x) {
        if (((x + r.Top) & 1) == 0)
            p.fillRect(QRect(x, r.Top, 1, 1), Qt::black);
        // The check keeps a one-pixel-high rectangle from inverting its only row twice, which
        // would undo the dots. The Right check below does the same for columns.
        if (r.Bottom - 1 > r.Top && ((x + r.Bottom - 1) & 1) == 0)
            p.fillRect(QRect(x, r.Bottom - 1, 1, 1), Qt::black);
    }
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        if (((r.Left + y) & 1) == 0)
            p.fillRect(QRect(r.Left, y, 1, 1), Qt::black);
        if (r.Right - 1 > r.Left && ((r.Right - 1 + y) & 1) == 0)
            p.fillRect(QRect(r.Right - 1, y, 1, 1), Qt::black);
    }
    p.restore();
}

void InvertRect(TCanvas &canvas, const TRect &r) {
    if (canvas.Painter == nullptr || r.IsEmpty())
        return;
    QPainter &p = *canvas.Painter;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    // The fill colour has no effect here, because the raster operation only negates the
    // destination.
    p.fillRect(r.ToQRect(), Qt::black);
    p.restore();
}

void TextOut(TCanvas &canvas, int x, int y, const QString &text) {
    if (canvas.Painter == nullptr)
        return;
    const QFontMetrics fm(canvas.Font);
    if (canvas.BrushColor != platform::clNone)
        Fill(canvas, x, y, fm.horizontalAdvance(text), fm.height(), canvas.BrushColor);
    QPainter &p = *canvas.Painter;
    p.save();
    p.setFont(canvas.Font);
    p.setPen(ColorToQColor(canvas.FontColor));
    // The baseline lies one ascent below y, so y is the top of the text cell.
    p.drawText(QPoint(x, y + fm.ascent()), text);
    p.restore();
}

QSize TextExtent(const TCanvas &canvas, const QString &text) {
    const QFontMetrics fm(canvas.Font);
    return {fm.horizontalAdvance(text), fm.height()};
}

int TextWidth(const TCanvas &canvas, const QString &text) { return TextExtent(canvas, text).width(); }
int TextHeight(const TCanvas &canvas, const QString &text) { return TextExtent(canvas, text).height(); }

void Draw(TCanvas &canvas, int x, int y, const QImage &image) {
    if (canvas.Painter != nullptr && !image.isNull())
        canvas.Painter->drawImage(QPoint(x, y), image);
}

void StretchDraw(TCanvas &canvas, const TRect &r, const QImage &image) {
    if (canvas.Painter != nullptr && !image.isNull() && !r.IsEmpty())
        canvas.Painter->drawImage(r.ToQRect(), image);
}

void DrawMask(TCanvas &canvas, int x, int y, const QImage &mask, platform::TColor color) {
    if (canvas.Painter == nullptr || mask.isNull() || color == platform::clNone)
        return;
    const QImage argb = mask.convertToFormat(QImage::Format_ARGB32);
    QImage tinted(argb.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb c = ColorToQColor(color).rgb();
    for (int row = 0; row < argb.height(); ++row) {
        const QRgb *src = reinterpret_cast<const QRgb *>(argb.constScanLine(row));
        QRgb *dst = reinterpret_cast<QRgb *>(tinted.scanLine(row));
        for (int col = 0; col < argb.width(); ++col)
            dst[col] = qAlpha(src[col]) > 127 ? (c | 0xFF000000u) : 0u;
    }
    canvas.Painter->drawImage(QPoint(x, y), tinted);
}

}  // namespace gdi
}  // namespace ui
