#pragma once

#include <cstdint>
#include <vector>

#include "platform/metafile/emf_format.h"

namespace platform::metafile {

// A pen, brush or font as a metafile's object table holds it; fonts keep only their place here.
struct TGdiObject {
    enum Kind : std::uint8_t { kNone, kPen, kBrush, kFont, kOther };
    Kind kind = kNone;
    std::uint32_t color = 0;  // 0xRRGGBB
    double width = 0;         // pens, logical units
    std::uint32_t style = 0;
    bool null = false;        // NULL_PEN, NULL_BRUSH, PS_NULL, BS_NULL
};

// The device context a player keeps while it walks the records: the object table and the
// selected objects, the stock objects, the saved states, the map mode with window and viewport,
// and the world transform. Logical points reach device pixels through the world transform, then
// the page transform of the map mode.
class TDcState {
public:
    // Handles a file may ask for; the table's size follows the header's count up to this.
    static constexpr std::uint32_t kMaxHandles = 4096;

    struct State {
        std::uint32_t mapMode = MM_TEXT;
        double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
        double viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
        XForm world;
        TGdiObject pen{TGdiObject::kPen, 0, 1, PS_SOLID, false};
        TGdiObject brush{TGdiObject::kBrush, 0xFFFFFF, 0, BS_SOLID, false};
        TLogFont font;
        std::uint32_t polyFillMode = ALTERNATE;
        std::uint32_t rop2 = R2_COPYPEN;
        bool clockwise = false;
        std::uint32_t bkMode = OPAQUE;
        std::uint32_t textAlign = TA_LEFT | TA_TOP;
        std::uint32_t textColor = 0;
        std::uint32_t bkColor = 0xFFFFFF;
        double miterLimit = 10;
        PointD position;
    };

    // Device resolution in pixels per inch, for the fixed map modes.
    TDcState(double dpiX, double dpiY);

    void SetHandleCount(std::uint32_t count);
    std::uint32_t HandleCount() const { return static_cast<std::uint32_t>(objects_.size()); }
    // False when the index is 0, beyond the table, or a stock index; the record is then skipped.
    bool CreateObject(std::uint32_t index, const TGdiObject &object);
    bool SelectObject(std::uint32_t index);
    bool DeleteObject(std::uint32_t index);
    const TGdiObject &Pen() const { return state_.pen; }
    const TGdiObject &Brush() const { return state_.brush; }
    const TLogFont &Font() const { return state_.font; }
    // A font object: its logical font is kept beside the table.
    bool CreateFont(std::uint32_t index, const TLogFont &font);

    void SetMapMode(std::uint32_t mode);
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double x, double y);
    void SetViewportOrg(double x, double y);
    void SetViewportExt(double x, double y);
    // The extents are multiplied by Num/Denom, composing with what was set before; a zero
    // denominator leaves them.
    void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void SetWorldTransform(const XForm &xform);
    // False for an unknown mode.
    bool ModifyWorldTransform(const XForm &xform, std::uint32_t mode);

    bool SaveDC();
    // Negative: relative to the top; positive: the absolute level (1 the first saved). False
    // when no such state was saved.
    bool RestoreDC(int level);
    std::size_t SavedCount() const { return saved_.size(); }

    // The map mode's transform alone, and the whole way from logical units to device pixels.
    XForm PageTransform() const;
    XForm DeviceTransform() const { return Combine(state_.world, PageTransform()); }
    PointD ToDevice(PointD p) const { return Apply(DeviceTransform(), p); }

    State &Current() { return state_; }
    const State &Current() const { return state_; }

private:
    double dpiX_, dpiY_;
    State state_;
    std::vector<State> saved_;
    std::vector<TGdiObject> objects_;
    std::vector<TLogFont> fonts_;
};

// The stock object of the index (without the top bit), kNone when there is none.
TGdiObject StockObject(std::uint32_t index);

}  // namespace platform::metafile
