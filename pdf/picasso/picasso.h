#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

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
    void SetMiterLimit(double limit) override { miterLimit_ = limit; }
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

    bool SetBand(int top, int pageHeight) override;
    bool BandRows(int &top, int &bottom) const override;

    // In the smooth mode glyphs are filled through coverage masks kept for the canvas's life.
    // (Not in a knockout layer, where each glyph must replace what lies under its own shape only.)
    bool CachesGlyphs() const override { return mode_ == TMode::GDIPlus && Drawing() && !knockout_; }
    void FillGlyph(const void *font, const std::string &name, const TPDFMatrix &matrix,
                   const GlyphOutline &outline) override;
    void FillGlyphDrawing(const void *font, const std::string &name, const TPDFMatrix &matrix, const double (&box)[4],
                          const GlyphOutline &draw) override;

    // Pattern cells: a smooth canvas on the cell, repeated by a texture brush (seamless at any turn).
    std::unique_ptr<TPDFGenericCanvas> MakeCellCanvas(TPDFBitmap &target) override;
    void FillPathWithTiles(const TPDFTiles &tiles, int rule) override;
    void StrokePathWithTiles(const TPDFTiles &tiles) override;

    // Layers and soft masks, in the smooth mode only. Past kMaxLayers nested layers, or past the
    // memory they may hold (LayerBudget), no more is begun: the content is drawn where it is and
    // LayersCapped() turns true. Masks beyond kMaxMasks, or beyond that memory, drop the oldest.
    bool BeginLayer(const double (&box)[4], bool knockout) override;
    void EndLayer(const TPDFLayerComposite &composite) override;
    bool BeginBackdropLayer(const double (&box)[4], bool knockout) override;
    bool KeepLayerShape() override;
    bool BeginMaskLayer(const double (&box)[4], bool luminosity, platform::TColor backdrop) override;
    int EndMaskLayer(const TPDFMaskTransfer *transfer) override;
    void ReleaseMask(int id) override;
    static constexpr std::size_t kMaxLayers = 12;
    static constexpr std::size_t kMaxMasks = 16;
    std::size_t LayerDepth() const { return layers_.size(); }
    // The bytes the open layers (with their backdrop and shape copies) and the kept masks may hold
    // together: every nested group copies its box of the page, so sixty nested page-sized groups
    // at 300 dpi took half a gigabyte. At least two layers of the page's size fit (a masked group
    // inside a group, as ordinary pages nest them, stays exact at any resolution).
    static constexpr std::size_t kLayerBytes = std::size_t{128} << 20;
    std::size_t LayerBudget() const;
    // Another budget than kLayerBytes (0: the default again), for tests.
    void SetLayerBytes(std::size_t bytes) { layerBytes_ = bytes; }
    std::size_t HeldLayerBytes() const;
    bool LayersCapped() const { return layersCapped_; }
    void ShareLayerMemory(std::shared_ptr<TPDFLayerMemory> memory) override;

private:
    enum class Paint { Fill, Stroke, FillStroke };
    // What a layer set aside of the surface under it, and what it is.
    struct Layer {
        QImage image;  // premultiplied; null when the layer covers no pixel
        QRect rect;    // where it lies in device pixels
        bool mask = false, luminosity = false;
        bool seesBackdrop = false;  // starts as a copy of the surface under it
        QImage shape;               // a backdrop layer's group alone, for its alpha; may be null
        platform::TColor backdrop = 0;
        // The surface under it.
        QImage *target = nullptr;
        std::unique_ptr<QPainter> painter;
        QPoint origin;
        int stateDepth = 0;
        bool knockout = false;
        // A knockout layer's surface as it began (null: transparent, as an isolated one begins).
        QImage initial;
        // The strongest alpha painted on it: laid on a knockout layer as one mark, the layer's
        // alpha over this is the mark's shape.
        double markAlpha = 0;
    };
    // A soft mask's values over its rectangle; outside it, the one value.
    struct Mask {
        QRect rect;
        std::vector<std::uint8_t> values;
        std::uint8_t outside = 0;
    };
    // The device pixels of a group's layer over box, within the page (not the band) or its parent.
    QRect LayerRect(const double (&box)[4]) const;
    // Whether copies of a layer over rect still fit the budget beside what is held; notes the cap
    // when not.
    bool LayerFits(const QRect &rect, int copies);
    // After the layers or masks held changed: tells the shared memory, and lets it go once none is held.
    void LayersChanged();
    // Starts drawing on a fresh layer over rect (device pixels), unclipped for a mask.
    void PushLayer(std::unique_ptr<Layer> layer, bool clipped);
    // Ends the top layer's painter and brings back the surface under it.
    std::unique_ptr<Layer> PopLayer();
    // The layer's pixels times the mask and alpha, blended with the surface under it by the mode.
    void Composite(Layer &layer, const TPDFLayerComposite &composite);
    // A layer that started as the surface under it, mixed back with that surface by alpha and mask.
    void CompositeOverBackdrop(Layer &layer, const TPDFLayerComposite &composite);
    // A backdrop layer with its group's shape becomes the group alone, ready for Composite.
    void TakeOutBackdrop(Layer &layer);
    // The mask's value at a device pixel (255 without a mask).
    static int MaskValue(const Mask *mask, int x, int y);
    // In a knockout layer a mark is drawn alone on a scratch surface over the device pixels it may
    // touch (bounds), then laid on the layer as composited with the layer's first surface, under
    // its own shape: its coverage, the scratch's alpha over the mark's own alpha. Begin returns
    // false where no layer knocks out (the mark is then drawn where it is, End must not follow).
    bool BeginKnockoutMark(const QRectF &bounds);
    void EndKnockoutMark(double alpha);
    // The surface a blended layer mixes with at device pixel (x, y): what lies under it, or in a
    // knockout layer the surface as that layer began. False where there is nothing (transparent).
    bool BlendBackdrop(int x, int y, double (&color)[3], double &alpha) const;
    void NoteAlpha(double alpha) {
        if (!layers_.empty())
            layers_.back()->markAlpha = std::max(layers_.back()->markAlpha, alpha);
    }
    struct SavedClip {
        bool enabled = false;
        QPainterPath path;
    };

    void Bind(QImage *target, TMode mode);
    // Ends the painter in use, first closing the states a render cut short left open (QPainter
    // warns about a painter ended with saved states).
    void EndPainter();
    // Ends every painter, the layers' and the page's, before the target changes or the canvas goes.
    void Unbind();
    bool Drawing() const { return painter_ != nullptr; }
    // Coordinates as the mode takes them: rounded in plain mode; non-finite ones are refused.
    bool Point(double x, double y, QPointF &out) const;
    void StartFigureIfNeeded();
    void Paint(enum Paint what);
    // Paints the path (filled, or stroked with the pen) with the tiles as a texture brush.
    void PaintTiles(const TPDFTiles &tiles, enum Paint what);
    QPen MakePen() const;
    // Strokes the current path with the pen (its brush paints it).
    void StrokeWith(const QPen &pen);
    // The current path's stroke with the pen as a shape to fill (smooth mode).
    QPainterPath StrokeOutline(const QPen &pen) const;
    // The kept-coverage key of a glyph placed by matrix, the pixel of its origin and the glyph's
    // matrix relative to that pixel; false when the origin lies far outside any page.
    bool PlaceGlyph(const void *font, const std::string &name, const TPDFMatrix &matrix, TGlyphMasks::Key &key,
                    QPoint &origin, TPDFMatrix &local) const;
    // Blends a kept coverage in the fill colour with its origin at the pixel.
    void DrawGlyphMask(TGlyphMasks::Mask &mask, QPoint origin);
    // Whether a glyph's outline (relative to its origin's pixel) marks no pixel of the bitmap, as a
    // glyph above or below a band's rows: it is then neither scan-converted nor kept.
    bool Unseen(const QPainterPath &glyph, QPoint origin) const;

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
    double miterLimit_ = 10;
    QList<qreal> dash_;
    double dashPhase_ = 0;
    double strokeAlpha_ = 1.0, fillAlpha_ = 1.0;
    int fillRule_ = 0;
    bool clipPending_ = false;

    std::vector<SavedClip> savedClips_;
    int stateDepth_ = 0;
    bool statesCapped_ = false;
    TGlyphMasks glyphs_;

    // The device pixel of target_'s first pixel (not 0, 0 on a layer) and the page's own rectangle.
    QPoint origin_;
    QRect page_;
    bool banded_ = false;
    bool knockout_ = false;
    std::vector<std::unique_ptr<Layer>> layers_;
    // While a knockout mark is drawn: the layer's own painter, and the scratch and where it lies.
    std::unique_ptr<QPainter> knockedPainter_;
    QImage knockScratch_;
    QRect knockArea_;
    // The shape KeepLayerShape kept for the next backdrop layer, and where it lies.
    QImage keptShape_;
    QRect keptShapeRect_;
    std::map<int, Mask> masks_;
    int nextMask_ = 0;
    std::size_t layerBytes_ = 0;
    bool layersCapped_ = false;
    // Shared with the other bands of the page drawn at once; holding_: this canvas holds its layers.
    std::shared_ptr<TPDFLayerMemory> layerMemory_;
    bool holdingLayers_ = false;
};

// Makes a TPDFPicasso for a bitmap: the maker a program hands to the facade or the document.
TPDFCanvasFactory PicassoCanvasFactory();

}  // namespace pdf
