#pragma once

// Outlines as plain segment lists, from our canvas calls or from FreeType (the reference), and
// their comparison.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "support/recording_canvas.h"

namespace fonttest {

struct Segment {
    int kind;  // 1 line, 2 quadratic, 3 cubic: the number of points
    double pts[3][2];
};

struct Contour {
    double start[2];
    std::vector<Segment> segments;
};

using Outline = std::vector<Contour>;

// Collects the path calls of a glyph drawing.
class OutlineCanvas : public pdf::TPDFRecordingCanvas {
public:
    Outline outline;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void QuadCurveTo(double x1, double y1, double x2, double y2) override;
    void ClosePath() override {}
};

// A FreeType library for the test's life.
class FreeTypeLibrary {
public:
    FreeTypeLibrary() { FT_Init_FreeType(&library_); }
    ~FreeTypeLibrary() { FT_Done_FreeType(library_); }
    FT_Library get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

// The unscaled, unhinted outline of a glyph index.
bool FreeTypeOutline(FT_Face face, unsigned glyphIndex, Outline &outline);

// Drops zero-length lines and the closing line back to each contour's start, and empty contours.
Outline Normalized(const Outline &outline);

// Empty when the outlines have the same segments within the tolerance, else the first difference.
std::string CompareOutlines(const Outline &ours, const Outline &reference, double tolerance);

struct Box {
    double left, bottom, right, top;
};
// The box of every point of the outline, control points included (all 0 for no point).
Box Bounds(const Outline &outline);

}  // namespace fonttest
