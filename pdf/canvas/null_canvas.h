#pragma once

#include "pdf/canvas/generic_canvas.h"

#include <vector>

namespace pdf {

// A canvas that takes every call and draws nothing: for measuring the reading and interpreting
// alone (benchmarks) and for running every road of the renderer without a drawing back end (fuzzing).
class TPDFNullCanvas final : public TPDFGenericCanvas {
public:
    void BeginPath() override {}
    void MoveTo(double, double) override {}
    void LineTo(double, double) override {}
    void CurveTo(double, double, double, double, double, double) override {}
    void QuadCurveTo(double, double, double, double) override {}
    void ClosePath() override {}
    void StrokePath() override {}
    void FillPath() override {}
    void FillStrokePath() override {}
    void DrawImage(const TPDFBitmap &, double, double, double, double, double, double) override {}
    void SetFillColor(platform::TColor) override {}
    void SetStrokeColor(platform::TColor) override {}
    void SetLineWidth(double) override {}
    void SetLineCap(int) override {}
    void SetLineJoin(int) override {}
    void SetDash(const std::vector<float> &, double) override {}
    void SetStrokeAlpha(double) override {}
    void SetFillAlpha(double) override {}
    void SetFillMode(int) override {}
    void Clip(int) override {}
    void FlushPath() override {}
    int SaveClip() override { return 0; }
    void RestoreClip(int) override {}
    // Saved states get ids of their own, as on a real canvas.
    int SaveState() override { return ++states_; }
    void RestoreState(int) override {}
    void DrawBitmapRect(const TPDFBitmap &, double, double, double, double) override {}

private:
    int states_ = 0;
};

}  // namespace pdf
