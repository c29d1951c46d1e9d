/*
 * Affine matrix arithmetic in PDF order: composition, point mapping, distance and inversion.
 */
#include "pdf/canvas/matrix.h"

#include <cmath>

namespace pdf {

void MatrixMultiply(TPDFMatrix &r, const TPDFMatrix &a, const TPDFMatrix &b) {
    // The copies let r alias a or b.
    const TPDFMatrix x = a, y = b;
    r.a = x.a * y.a + x.b * y.c;
    r.b = x.a * y.b + x.b * y.d;
    r.c = x.c * y.a + x.d * y.c;
    r.d = x.c * y.b + x.d * y.d;
    // A's offset is carried through B's linear part, then B's offset is added.
    r.e = x.e * y.a + x.f * y.c + y.e;
    r.f = x.e * y.b + x.f * y.d + y.f;
}

TPDFPoint TransformPoint(const TPDFMatrix &m, const TPDFPoint &p) {
    return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

double PointDistance(const TPDFPoint &a, const TPDFPoint &b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool MatrixInvert(TPDFMatrix &r, const TPDFMatrix &m) {
    const double det = MatrixDeterminant(m);
    // A zero or non-finite determinant has no usable inverse.
    if (det == 0 || !std::isfinite(det))
        return false;
    TPDFMatrix inv;
    inv.a = m.d / det;
    inv.b = -m.b / det;
    inv.c = -m.c / det;
    inv.d = m.a / det;
    // For example, {2,0,0,2,4,0} has det 4 and inverts to {0.5,0,0,0.5,-2,0}.
    inv.e = (m.c * m.f - m.d * m.e) / det;
    inv.f = (m.b * m.e - m.a * m.f) / det;
    // Dividing by a tiny determinant can still overflow, so r is written only when every entry is
    // finite.
    if (!std::isfinite(inv.a) || !std::isfinite(inv.b) || !std::isfinite(inv.c) || !std::isfinite(inv.d) ||
        !std::isfinite(inv.e) || !std::isfinite(inv.f))
        return false;
    r = inv;
    return true;
}

}  // namespace pdf
