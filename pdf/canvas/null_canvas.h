#pragma once

#include "pdf/canvas/generic_canvas.h"

#include <vector>

namespace pdf {

// A canvas that takes every call and draws nothing: for measuring the reading and interpreting
// alone (benchmarks), for running every road of the renderer without a drawing back end (fuzzing),
// and the base of canvases that want only a few of the calls (collecting outlines, test canvases).
class TPDFNullCanvas : public TPDFGenericCanvas {
public:
    // keepsGlyphs: says it keeps glyphs, so text takes the glyph-by-glyph road (outlines and
    // Type 3 drawings still run, through the defaults).
    // keepsLayers: takes layers and soft masks, so groups and masks take their own roads too.
    explicit TPDFNullCanvas(bool keepsGlyphs = false, bool keepsLayers = false)
        : keepsGlyphs_(keepsGlyphs), keepsLayers_(keepsLayers) {}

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
    bool CachesGlyphs() const override { return keepsGlyphs_; }
    bool BeginLayer(const double (&)[4], bool) override { return keepsLayers_; }
    bool BeginBackdropLayer(const double (&)[4], bool) override { return keepsLayers_; }
    bool KeepLayerShape() override { return keepsLayers_; }
    bool BeginMaskLayer(const double (&)[4], bool, platform::TColor) override { return keepsLayers_; }
    int EndMaskLayer(const TPDFMaskTransfer *) override { return ++masks_; }

private:
    bool keepsGlyphs_, keepsLayers_;
    int states_ = 0;
    int masks_ = 0;
};

}  // namespace pdf
