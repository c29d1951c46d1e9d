/*
 * Builds glyph paths for the EPS page. While capturing_ is set, each segment is kept in outline_
 * as a step; otherwise it is written through the emitter at once. Every segment updates the
 * current point, which QuadCurveTo needs to raise its curve to a cubic. Paint calls write their
 * commands, and pictures are written under a matrix that places them.
 */
#include "pdf/render/outputs/eps_export.h"

#include <functional>
#include <string_view>

#include "pdf/base/text_helpers.h"

// The EPS page as a canvas: the glyph outlines the text operators draw, and the pictures of a
// Type 3 font's bitmap glyphs.
namespace pdf {

void TPDFEPSExport::BeginPath() {
    // A glyph procedure adds to the path of its text; the text's own "n" starts it.
    if (!capturing_)
        EmitNewPath();
}

void TPDFEPSExport::MoveTo(double x, double y) {
    if (capturing_)
        outline_.push_back({TStep::Move, {x, y}});
    else
        EmitMoveTo(x, y);
    // Kept for QuadCurveTo, which needs the start of its curve.
    currentX_ = x;
    currentY_ = y;
}

void TPDFEPSExport::LineTo(double x, double y) {
    if (capturing_)
        outline_.push_back({TStep::Line, {x, y}});
    else
        EmitLineTo(x, y);
    currentX_ = x;
    currentY_ = y;
}

void TPDFEPSExport::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (capturing_)
        outline_.push_back({TStep::Curve, {x1, y1, x2, y2, x3, y3}});
    else
        EmitCurveTo(x1, y1, x2, y2, x3, y3);
    currentX_ = x3;
    currentY_ = y3;
}

void TPDFEPSExport::QuadCurveTo(double x1, double y1, double x2, double y2) {
    const long double x0 = currentX_, y0 = currentY_, cx = x1, cy = y1, x = x2, y = y2;
    const long double third = 1.0L / 3;
    // Each cubic control point lies two thirds of the way from an end to the quadratic's control
    // point: from (0,0) with control (3,0) to (3,3), the controls are (2,0) and (3,1).
    CurveTo(static_cast<double>(x0 + (cx - x0) * 2 * third), static_cast<double>(y0 + (cy - y0) * 2 * third),
            static_cast<double>(cx + (x - cx) * third), static_cast<double>(cy + (y - cy) * third), x2, y2);
    currentX_ = x2;
    currentY_ = y2;
}

void TPDFEPSExport::ClosePath() {
    if (capturing_)
        outline_.push_back({TStep::Close, {}});
    else
        EmitClosePath();
}

void TPDFEPSExport::StrokePath() { EmitStroke(); }

void TPDFEPSExport::FillPath() { EmitFill(false); }

void TPDFEPSExport::FillStrokePath() {
    // PostScript fill consumes the path, so the fill runs between gsave and grestore and the path
    // is still there for the stroke.
    Emit("q");
    EmitFill(false);
    Emit("Q");
    EmitStroke();
}

void TPDFEPSExport::DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2, double x3,
                              double y3) {
    const std::string_view pixels(reinterpret_cast<const char *>(bitmap.Bits()),
                                  static_cast<std::size_t>(bitmap.Stride()) * bitmap.Height());
    // The name depends on the size, a hash of the pixel bytes and alpha, so identical pictures get
    // the same name.
    const std::string name = "Drawn" + IntToText(bitmap.Width()) + "x" + IntToText(bitmap.Height()) + "." +
                             IntToHexText(std::hash<std::string_view>{}(pixels), 16) + (bitmap.HasAlpha() ? "a" : "");
    EmitSave();
    // This maps the unit square's (0,0) to (x3,y3), (0,1) to (x1,y1) and (1,1) to (x2,y2).
    EmitConcat({x2 - x1, y2 - y1, x1 - x3, y1 - y3, x3, y3});
    EmitImage(bitmap, name);
    EmitRestore();
}

}  // namespace pdf
