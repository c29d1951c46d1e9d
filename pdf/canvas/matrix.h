#pragma once

namespace pdf {

// An affine matrix in PDF order: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct TPDFMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    friend bool operator==(const TPDFMatrix &, const TPDFMatrix &) = default;
};

struct TPDFPoint {
    double x = 0, y = 0;
    friend bool operator==(const TPDFPoint &, const TPDFPoint &) = default;
};

// R = A × B: the mapping of A followed by the mapping of B. R may be A or B.
void MatrixMultiply(TPDFMatrix &r, const TPDFMatrix &a, const TPDFMatrix &b);

// A × B as a value.
inline TPDFMatrix MatrixProduct(const TPDFMatrix &a, const TPDFMatrix &b) {
    TPDFMatrix r;
    MatrixMultiply(r, a, b);
    return r;
}

// The shift by (x, y).
constexpr TPDFMatrix MatrixTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }

TPDFPoint TransformPoint(const TPDFMatrix &m, const TPDFPoint &p);

// The distance between two points.
double PointDistance(const TPDFPoint &a, const TPDFPoint &b);

// a·d − b·c: 0 for a matrix that maps everything onto a line or point.
constexpr double MatrixDeterminant(const TPDFMatrix &m) { return m.a * m.d - m.b * m.c; }

// The inverse mapping; false (and r unchanged) when the matrix is singular or not finite.
bool MatrixInvert(TPDFMatrix &r, const TPDFMatrix &m);

}  // namespace pdf
