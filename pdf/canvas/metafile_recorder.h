#pragma once

#include <cstdint>
#include <vector>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/canvas/generic_canvas.h"
#include "platform/metafile/metafile_canvas.h"

namespace pdf {

// The renderer's canvas for its metafile targets: every path, clip, image and saved state goes
// into a metafile writer (EMF or WMF) as GDI-like records, in device pixels. Glyphs arrive as
// paths like any other outline. The path is kept until it is painted or flushed, since a GDI path
// is used up by painting and a pending clip needs it once more afterwards. What the metafile
// cannot say is left out: alpha (strokes and fills are opaque, images are composed onto white),
// dashes, caps and joins.
class TPDFMetafileRecorder : public TPDFGenericCanvas {
public:
    // Nesting beyond this saves nothing more: the writer's saved states cannot grow without end.
    static constexpr int kMaxSavedStates = 4096;

    // The writer must outlive the canvas; its bytes are taken from it when the drawing is done.
    explicit TPDFMetafileRecorder(platform::metafile::TMetafileCanvas &out) : out_(out) {}

    void BeginPath() override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void QuadCurveTo(double x1, double y1, double x2, double y2) override;
    void ClosePath() override;
    void StrokePath() override;
    void FillPath() override;
    void FillStrokePath() override;
    void DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2, double x3,
                   double y3) override;

    void SetFillColor(platform::TColor color) override { fillColor_ = color; }
    void SetStrokeColor(platform::TColor color) override { strokeColor_ = color; }
    void SetLineWidth(double width) override { lineWidth_ = width; }
    void SetLineCap(int) override {}
    void SetLineJoin(int) override {}
    void SetDash(const std::vector<float> &, double) override {}
    void SetStrokeAlpha(double) override {}
    void SetFillAlpha(double) override {}
    void SetFillMode(int rule) override;

    void Clip(int rule) override;
    void FlushPath() override;
    // The clip lives in the saved states; there is no clip of its own to keep.
    int SaveClip() override { return 0; }
    void RestoreClip(int) override {}
    int SaveState() override;
    void RestoreState(int id) override;

    void DrawBitmapRect(const TPDFBitmap &bitmap, double x, double y, double w, double h) override;

    // Pattern cells are drawn by canvases of this maker and placed as pictures, tile by tile;
    // without one a pattern's content is recorded tile by tile.
    void SetCellCanvases(TPDFCanvasFactory make) { makeCell_ = std::move(make); }
    std::unique_ptr<TPDFGenericCanvas> MakeCellCanvas(TPDFBitmap &target) override {
        return makeCell_ ? makeCell_(target, TGDIPlusSettings{}) : nullptr;
    }

    // Fills the whole page white, as a page starts, and clips all that follows to it.
    void FillBackground(double width, double height);

private:
    enum class Paint { Fill, Stroke, FillStroke };
    struct Segment {
        enum Kind : std::uint8_t { Move, Line, Curve, Close } kind;
        platform::metafile::PointD p[3];
    };

    void Paint(enum Paint what);
    // Writes the kept path as one path bracket.
    void WritePath();
    void WriteFillMode(int rule);
    void AddSegment(const Segment &segment);

    platform::metafile::TMetafileCanvas &out_;
    TPDFCanvasFactory makeCell_;
    std::vector<Segment> path_;
    platform::metafile::PointD current_;
    bool hasCurrent_ = false;

    platform::TColor fillColor_ = 0, strokeColor_ = 0;
    double lineWidth_ = 0;
    int fillRule_ = 1;
    bool clipPending_ = false;
    int clipRule_ = 1;
    // What the writer has selected, so unchanged pens and brushes are not written again.
    std::int64_t penWritten_ = -1, brushWritten_ = -1;
    double penWidthWritten_ = -1;
    // The fill mode is part of the metafile's saved state: kept per saved state with it.
    int fillModeWritten_ = 0;
    std::vector<int> savedFillModes_;
};

}  // namespace pdf
