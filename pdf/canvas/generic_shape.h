#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/canvas/matrix.h"

namespace pdf {

class TPDFGenericCanvas;

// A recorded outline (a glyph) that can be replayed on any canvas through a matrix.
class TPDFGenericShape {
public:
    // The kind numbers are the canvas operations a segment replays as.
    enum Kind : std::uint8_t {
        kBeginPath = 0, kMove = 1, kLine = 2, kCurve = 3, kQuadCurve = 4, kClose = 5,
        kStroke = 6, kFill = 7, kFillStroke = 8,
    };
    struct Segment {
        std::uint8_t kind = kBeginPath;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
        friend bool operator==(const Segment &, const Segment &) = default;
    };

    TPDFGenericShape();

    void AddMove(double x, double y);
    void AddLine(double x, double y);
    void AddCurve(double x1, double y1, double x2, double y2, double x3, double y3);
    void AddQuadCurve(double x1, double y1, double x2, double y2);
    void ClosePath();
    // Appends a copy of the record; the list grows in steps of 20 and always keeps a free entry.
    void AddSegment(const Segment &segment);

    const std::vector<Segment> &Segments() const { return segments_; }
    std::size_t Count() const { return segments_.size(); }
    std::size_t Capacity() const { return capacity_; }

private:
    static constexpr std::size_t kGrowth = 20;
    std::vector<Segment> segments_;
    std::size_t capacity_ = kGrowth;
};

// What filling a shape costs on the device: its segments, and the device rows they cross (each
// segment counted by the rows its points span, within the rows of the output).
struct TPDFShapeCost {
    std::size_t segments = 0;
    double edgeRows = 0;
    // The rows and columns of the shape's box within the output.
    double rows = 0, columns = 0;
};
// The cost of shape through matrix on an output of that size (0 leaves a side unbounded).
TPDFShapeCost ShapeCost(const TPDFGenericShape &shape, const TPDFMatrix &matrix, double outputWidth,
                        double outputHeight);

// Replays every segment, its points mapped through the matrix, as the canvas operation of its
// kind; kinds above 8 are skipped. Neither begins nor paints the path itself.
void DrawShape(TPDFGenericCanvas &canvas, const TPDFGenericShape &shape, const TPDFMatrix &matrix);

}  // namespace pdf
