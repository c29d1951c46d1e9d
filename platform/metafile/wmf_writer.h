#pragma once

#include <cstdint>
#include <vector>

#include "platform/metafile/metafile_canvas.h"

namespace platform::metafile {

// Records a Windows metafile with the placeable header. The format has no paths, no curves and no
// world transform: the writer applies the transform to every point itself, cuts curves into lines,
// fills a path as one PolyPolygon, and clips to the device rectangle round a clip path (the format
// clips to rectangles only). Coordinates are 16-bit device pixels of a WidthPx x HeightPx page.
class TWmfCanvas final : public TMetafileCanvas {
public:
    TWmfCanvas(int widthPx, int heightPx, int dpi);

    void SaveDC() override;
    void RestoreDC(int relative) override;
    void SetWorldTransform(const XForm &xform) override;
    void SetPolyFillMode(PolyFillMode mode) override;
    void SetPen(std::uint32_t rgb, double width) override;
    void SetNullPen() override;
    void SetBrush(std::uint32_t rgb) override;
    void BeginPath() override;
    void MoveTo(PointD p) override;
    void LineTo(PointD p) override;
    void PolyBezierTo(std::span<const PointD> points) override;
    void CloseFigure() override;
    void EndPath() override;
    void FillPath() override;
    void StrokePath() override;
    void StrokeAndFillPath() override;
    void SelectClipPath(RegionMode mode) override;
    void StretchDIBits(double x, double y, double width, double height, const Dib &dib) override;
    std::vector<std::uint8_t> Finish() override;
    std::size_t Size() const override { return out_.Size(); }

private:
    struct Figure {
        std::vector<PointD> points;  // device
        bool closed = false;
    };

    std::size_t Begin(std::uint16_t function);
    void End(std::size_t start);
    void Point(PointD device);
    int NewSlot();
    void Select(int slot);
    void Replace(int &slot, int created);
    void Polys(bool fill, bool stroke);

    int width_, height_, dpi_;
    TByteSink out_;
    std::uint32_t maxRecord_ = 0;
    std::vector<bool> slots_;
    int nullPen_ = -1, pen_ = -1, brush_ = -1;
    XForm world_;
    std::vector<XForm> saved_;
    std::vector<Figure> figures_;
    PointD current_;
    bool finished_ = false;
};

}  // namespace platform::metafile
