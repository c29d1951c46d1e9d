#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/metafile/metafile_canvas.h"

namespace platform::metafile {

// Records an enhanced metafile. The reference device is WidthPx x HeightPx pixels at Dpi; with
// the default map mode a logical unit after the world transform is one device pixel. The header's
// bounds are the inclusive device rectangle of everything drawn, as the format defines them.
class TEmfCanvas final : public TMetafileCanvas {
public:
    TEmfCanvas(int widthPx, int heightPx, int dpi);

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

    // Text: the font, alignment, colours and background mode the text records draw with.
    void SetFont(const TLogFont &font);
    void SetTextAlign(std::uint32_t flags);
    void SetTextColor(std::uint32_t rgb);
    void SetBkColor(std::uint32_t rgb);
    void SetBkMode(std::uint32_t mode);
    // Logical rectangle: left, top, right, bottom.
    using Rect = std::array<std::int32_t, 4>;
    // EMR_EXTTEXTOUTW at the reference point: the options, the rectangle they clip to or fill, the
    // text, and one advance per character in logical units (empty: the record carries none).
    void ExtTextOut(PointD reference, std::uint32_t options, const Rect &rect, std::u16string_view text,
                    std::span<const std::int32_t> advances);
    // EMR_SMALLTEXTOUT: without ETO_NO_RECT the rectangle clips the text; with ETO_SMALL_CHARS the
    // characters are written one byte each (each must be below 256).
    void SmallTextOut(PointD reference, std::uint32_t options, const Rect &rect, std::u16string_view text);
    // Nothing recorded yet.
    bool Empty() const { return records_ == 1; }

private:
    struct State {
        XForm world;
        double penWidth = 1;
        bool pen = true;
        // The device box round the clip, when a clip path narrowed it: drawing beyond it is not
        // part of the picture's bounds.
        bool clipped = false;
        double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    };

    void Begin(std::uint32_t type, std::uint32_t size);
    void Simple(std::uint32_t type);
    void Bounds32(int left, int top, int right, int bottom);
    // Grows the picture's bounds by the device point, widened by Pad on every side.
    void Touch(PointD logical, double pad);
    void TouchPath(bool stroke);
    std::uint32_t NewHandle();
    void ReplaceObject(std::uint32_t &current, std::uint32_t stock);
    // Selects the object just created and deletes the one it replaces (Current becomes it).
    void SelectNew(std::uint32_t handle, std::uint32_t &current);
    // The device box text at the reference point may cover (the font's height around it, the
    // advances' sum or a square per character along it); the record's bounds field from it.
    void TouchText(PointD reference, std::size_t count, std::span<const std::int32_t> advances, const Rect *rect);
    void Utf16(std::u16string_view text, bool oneByte);

    int width_, height_, dpi_;
    TByteSink out_;
    std::uint32_t records_ = 0;
    std::uint32_t maxHandle_ = 0;
    std::vector<std::uint32_t> freeHandles_;
    std::uint32_t pen_ = 0, brush_ = 0, font_ = 0;  // 0: the stock object below is selected
    double fontHeight_ = 16;
    std::uint32_t penStock_ = BLACK_PEN, brushStock_ = WHITE_BRUSH;
    State state_;
    std::vector<State> saved_;
    std::vector<PointD> path_;  // logical points of the open path, for the bounds
    double minX_ = 0, minY_ = 0, maxX_ = -1, maxY_ = -1;
    bool any_ = false;
    bool finished_ = false;
};

}  // namespace platform::metafile
