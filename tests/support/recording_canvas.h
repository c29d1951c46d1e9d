#pragma once

#include <string>
#include <vector>

#include "pdf/canvas/null_canvas.h"

namespace pdf {

// A canvas that draws nothing and logs every call as one line of text ("MoveTo 1 2.5"), numbers
// in their shortest exact form, so tests compare geometry and state changes exactly.
class TPDFRecordingCanvas : public TPDFNullCanvas {
public:
    const std::vector<std::string> &Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    void BeginPath() override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void QuadCurveTo(double x1, double y1, double x2, double y2) override;
    void ClosePath() override;
    void StrokePath() override;
    void FillPath() override;
    void FillStrokePath() override;
    // Logged as "DrawImage <width>x<height> x1 y1 x2 y2 x3 y3".
    void DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2, double x3,
                   double y3) override;

    // Colours are logged in hexadecimal (0x00BBGGRR).
    void SetFillColor(platform::TColor color) override;
    void SetStrokeColor(platform::TColor color) override;
    void SetLineWidth(double width) override;
    void SetLineCap(int cap) override;
    void SetLineJoin(int join) override;
    void SetDash(const std::vector<float> &lengths, double phase) override;
    void SetStrokeAlpha(double alpha) override;
    void SetFillAlpha(double alpha) override;
    void SetFillMode(int rule) override;

    void Clip(int rule) override;
    void FlushPath() override;
    // Ids count up from 1.
    int SaveClip() override;
    void RestoreClip(int id) override;
    int SaveState() override;
    void RestoreState(int id) override;

    void DrawBitmapRect(const TPDFBitmap &bitmap, double x, double y, double w, double h) override;

    // When set the canvas says it keeps glyph coverage, and logs each glyph filled through it as
    // "FillGlyph <name> <x> <y>" (the glyph origin) without its outline, and each glyph drawing as
    // "FillGlyphDrawing <name> <x> <y> <box>" before the calls of the drawing.
    bool KeepsGlyphs = false;
    bool CachesGlyphs() const override { return KeepsGlyphs; }
    void FillGlyph(const void *font, const std::string &name, const TPDFMatrix &matrix,
                   const GlyphOutline &outline) override;
    void FillGlyphDrawing(const void *font, const std::string &name, const TPDFMatrix &matrix, const double (&box)[4],
                          const GlyphOutline &draw) override;

private:
    void Log(const char *name, std::initializer_list<double> values);
    std::vector<std::string> calls_;
    int lastClip_ = 0, lastState_ = 0;
};

}  // namespace pdf
