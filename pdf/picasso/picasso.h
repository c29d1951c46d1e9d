#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/canvas/generic_canvas.h"
#include "pdf/picasso/glyph_masks.h"

namespace pdf {

// The drawing canvas of the page renderer, on QPainter over a QImage. Two modes: the plain mode
// (aliased, integer coordinates, solid opaque pens, no clipping, no images but DrawBitmapRect)
// and the smooth mode the renderer normally chooses (anti-aliasing, alpha, caps, joins, dashes,
// fill rules, clipping and images onto parallelograms).
class TPDFPicasso : public TPDFGenericCanvas {
public:
    enum class TMode { None, GDI, GDIPlus };

    TPDFPicasso();
    ~TPDFPicasso() override;
    TPDFPicasso(const TPDFPicasso &) = delete;
    TPDFPicasso &operator=(const TPDFPicasso &) = delete;

    // Plain mode on the image (not owned; it must outlive the canvas).
    void SetCanvas(QImage *target);
    // Smooth mode on the image, with anti-aliasing as the settings ask.
    void BeginGDIPlus(QImage *target, const TGDIPlusSettings &settings);
    // The same on an engine bitmap, painted in place.
    void SetCanvas(TPDFBitmap &target);
    void BeginGDIPlus(TPDFBitmap &target, const TGDIPlusSettings &settings);
    TMode Mode() const { return mode_; }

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
    void SetLineCap(int cap) override { lineCap_ = cap; }
    void SetLineJoin(int join) override { lineJoin_ = join; }
    void SetDash(const std::vector<float> &lengths, double phase) override;
    void SetStrokeAlpha(double alpha) override { strokeAlpha_ = alpha; }
    void SetFillAlpha(double alpha) override { fillAlpha_ = alpha; }
    void SetFillMode(int rule) override;

    void Clip(int rule) override;
    void FlushPath() override;
    int SaveClip() override;
    void RestoreClip(int id) override;
    // Past kMaxSavedStates nothing more is saved (0 is returned) and StatesCapped() turns true:
    // nesting cannot take the painter's memory without end.
    int SaveState() override;
    void RestoreState(int id) override;
    static constexpr int kMaxSavedStates = 4096;
    bool StatesCapped() const { return statesCapped_; }

    void DrawBitmapRect(const TPDFBitmap &bitmap, double x, double y, double w, double h) override;

    // In the smooth mode glyphs are filled through coverage masks kept for the canvas's life.
    bool CachesGlyphs() const override { return mode_ == TMode::GDIPlus && Drawing(); }
    void FillGlyph(const void *font, const std::string &name, const TPDFMatrix &matrix,
                   const GlyphOutline &outline) override;
    void FillGlyphDrawing(const void *font, const std::string &name, const TPDFMatrix &matrix, const double (&box)[4],
                          const GlyphOutline &draw) override;

    // Pattern cells: a smooth canvas on the cell, repeated by a texture brush (seamless at any turn).
    std::unique_ptr<TPDFGenericCanvas> MakeCellCanvas(TPDFBitmap &target) override;
    void FillPathWithTiles(const TPDFTiles &tiles, int rule) override;
    void StrokePathWithTiles(const TPDFTiles &tiles) override;

private:
    enum class Paint { Fill, Stroke, FillStroke };
    struct SavedClip {
        bool enabled = false;
        QPainterPath path;
    };

    void Bind(QImage *target, TMode mode);
    bool Drawing() const { return painter_ != nullptr; }
    // Coordinates as the mode takes them: rounded in plain mode; non-finite ones are refused.
    bool Point(double x, double y, QPointF &out) const;
    void StartFigureIfNeeded();
    void Paint(enum Paint what);
    // Paints the path (filled, or stroked with the pen) with the tiles as a texture brush.
    void PaintTiles(const TPDFTiles &tiles, enum Paint what);
    QPen MakePen() const;
    // The kept-coverage key of a glyph placed by matrix, the pixel of its origin and the glyph's
    // matrix relative to that pixel; false when the origin lies far outside any page.
    bool PlaceGlyph(const void *font, const std::string &name, const TPDFMatrix &matrix, TGlyphMasks::Key &key,
                    QPoint &origin, TPDFMatrix &local) const;
    // Blends a kept coverage in the fill colour with its origin at the pixel.
    void DrawGlyphMask(TGlyphMasks::Mask &mask, QPoint origin);

    TMode mode_ = TMode::None;
    TGDIPlusSettings settings_;
    QImage wrapped_;
    QImage *target_ = nullptr;  // the image painted on
    std::unique_ptr<QPainter> painter_;

    QPainterPath path_;
    bool hasPath_ = false;
    bool figureOpen_ = false;
    QPointF current_;

    platform::TColor fillColor_ = 0, strokeColor_ = 0;
    double lineWidth_ = 0;
    int lineCap_ = 0, lineJoin_ = 0;
    QList<qreal> dash_;
    double dashPhase_ = 0;
    double strokeAlpha_ = 1.0, fillAlpha_ = 1.0;
    int fillRule_ = 0;
    bool clipPending_ = false;

    std::vector<SavedClip> savedClips_;
    int stateDepth_ = 0;
    bool statesCapped_ = false;
    TGlyphMasks glyphs_;
};

// Makes a TPDFPicasso for a bitmap: the maker a program hands to the facade or the document.
TPDFCanvasFactory PicassoCanvasFactory();

}  // namespace pdf
