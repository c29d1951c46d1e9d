/*
 * Paints the current path with a tiling pattern. A fill clips to the path and draws the cell image
 * once for each tile the area meets. A stroke uses the pattern's alpha-weighted average colour as
 * a plain stroke colour. Each early exit still flushes the path, so it does not carry into the
 * next paint.
 */
#include "pdf/canvas/generic_canvas.h"

#include <algorithm>
#include <cmath>

namespace pdf {

void TPDFGenericCanvas::FillPathWithTiles(const TPDFTiles &tiles, int rule) {
    TPDFMatrix toCell;
    const TPDFBitmap *cell = tiles.cell;
    // An empty cell, or a cell matrix that cannot be inverted, paints nothing.
    if (!cell || cell->Empty() || !MatrixInvert(toCell, tiles.cellToDevice)) {
        FlushPath();
        return;
    }
    // The area's corners in cell pixels give the tiles it meets.
    const double *a = tiles.area;
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const TPDFPoint corner : {TPDFPoint{a[0], a[1]}, {a[2], a[1]}, {a[0], a[3]}, {a[2], a[3]}}) {
        const TPDFPoint p = TransformPoint(toCell, corner);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const double w = cell->Width(), h = cell->Height();
    // floor gives the tile index: with a 100-pixel cell, x 250 lies in tile 2 and x -50 in tile
    // -1.
    const double first[2] = {std::floor(left / w), std::floor(top / h)};
    const double last[2] = {std::floor(right / w), std::floor(bottom / h)};
    const double count = (last[0] - first[0] + 1) * (last[1] - first[1] + 1);
    // An area that maps to an infinite or NaN range, or to more than kMaxTiles tiles, is not
    // drawn.
    if (!std::isfinite(count) || count > kMaxTiles) {
        FlushPath();
        return;
    }
    // The state is saved before clipping, so RestoreState removes the clip again.
    const int saved = SaveState();
    Clip(rule);
    FlushPath();
    for (double j = first[1]; j <= last[1]; ++j)
        for (double i = first[0]; i <= last[0]; ++i) {
            const TPDFPoint p1 = TransformPoint(tiles.cellToDevice, {i * w, j * h});
            const TPDFPoint p2 = TransformPoint(tiles.cellToDevice, {(i + 1) * w, j * h});
            const TPDFPoint p3 = TransformPoint(tiles.cellToDevice, {i * w, (j + 1) * h});
            // Each tile passes the device points of its cell origin, x-edge end and y-edge end, so
            // the cell matrix's rotation or skew carries through.
            DrawImage(*cell, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        }
    if (saved != 0)
        RestoreState(saved);
}

void TPDFGenericCanvas::StrokePathWithTiles(const TPDFTiles &tiles) {
    // The colour the eye sees in the pattern from afar: its pixels averaged by their alpha.
    double sum[3] = {0, 0, 0}, weight = 0;
    const TPDFBitmap *cell = tiles.cell;
    for (int y = 0; cell && y < cell->Height(); ++y) {
        const std::uint8_t *p = cell->Row(y);
        for (int x = 0; x < cell->Width(); ++x, p += 4) {
            // Without alpha each pixel weighs 255, giving a plain mean.
            const double alpha = cell->HasAlpha() ? p[3] : 255;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c] * alpha;
            weight += alpha;
        }
    }
    // Written as !(weight > 0) so that a missing cell or a fully transparent one gives no stroke.
    if (!(weight > 0)) {
        FlushPath();
        return;
    }
    // lround rounds halves away from zero: red values 100 and 201 at full alpha give 150.5, which
    // becomes 151.
    const auto channel = [&](int c) { return static_cast<std::uint8_t>(std::lround(sum[c] / weight)); };
    // Bitmap bytes are blue, green, red.
    SetStrokeColor(platform::RGB(channel(2), channel(1), channel(0)));
    StrokePath();
}

}  // namespace pdf
