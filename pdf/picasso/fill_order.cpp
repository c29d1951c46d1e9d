/*
 * Reorders a path's subpaths by their leftmost x, rightmost first, before it reaches Qt's
 * rasterizer; a path with fewer than kReorderFrom subpaths comes back unchanged.
 */
#include "pdf/picasso/fill_order.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace pdf {

namespace {
// Below this many subpaths the rows' lists stay short and reordering costs more than it saves.
constexpr int kReorderFrom = 64;
}  // namespace

QPainterPath RasterFillOrder(const QPainterPath &path) {
    struct Subpath {
        int first, last;  // element range, last exclusive
        qreal left;
    };
    std::vector<Subpath> subpaths;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        // Elements before the first move start a subpath of their own; left takes the smallest x
        // of every element, control points included.
        if (e.isMoveTo() || subpaths.empty())
            subpaths.push_back({i, i, std::numeric_limits<qreal>::max()});
        subpaths.back().last = i + 1;
        subpaths.back().left = std::min(subpaths.back().left, e.x);
    }
    if (static_cast<int>(subpaths.size()) < kReorderFrom)
        return path;
    // Stable, so subpaths with the same left keep their drawing order.
    std::stable_sort(subpaths.begin(), subpaths.end(),
                     [](const Subpath &a, const Subpath &b) { return a.left > b.left; });
    QPainterPath ordered;
    // The fill rule is copied because the new path starts with the default one.
    ordered.setFillRule(path.fillRule());
    ordered.reserve(count);
    for (const Subpath &s : subpaths) {
        for (int i = s.first; i < s.last; ++i) {
            const QPainterPath::Element &e = path.elementAt(i);
            if (e.isMoveTo())
                ordered.moveTo(e.x, e.y);
            else if (e.isLineTo())
                ordered.lineTo(e.x, e.y);
            else if (e.isCurveTo() && i + 2 < s.last) {
                const QPainterPath::Element &c2 = path.elementAt(i + 1), &end = path.elementAt(i + 2);
                ordered.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
                i += 2;
            }
        }
    }
    return ordered;
}

}  // namespace pdf
