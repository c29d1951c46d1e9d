#pragma once

// The colour bands of menu banners and backgrounds: Steps colours from BeginColor towards
// EndColor, the table built on first use.

#include "platform/color.h"
#include "platform/exceptions.h"
#include "ui/canvas.h"
#include "ui/gdi.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ui {

class EInvalidIndex : public platform::Exception {
    using Exception::Exception;
};

class TGradient {
public:
    enum TDirection { Horizontal = 0, Vertical = 1 };

    platform::TColor BeginColor() const { return begin_; }
    // A new colour drops the table.
    void SetBeginColor(platform::TColor color);
    void SetEndColor(platform::TColor color);
    int Steps() const { return steps_; }
    TDirection Direction() const { return direction_; }

    // Entry Index of the table; outside 0 .. Steps-1 raises EInvalidIndex "Index out of range".
    platform::TColor GetColor(int index);
    // Horizontal or vertical bands by Direction.
    void Draw(TCanvas &canvas, const TRect &rect);
    // Band i from Left + trunc(w * i), trunc(w + 1) wide, w = width / Steps; clipped to Rect.
    void DrawHorizontal(TCanvas &canvas, const TRect &rect);
    // The same along y from Top.
    void DrawVertical(TCanvas &canvas, const TRect &rect);

private:
    void BuildTable();

    platform::TColor begin_ = platform::clWhite;
    platform::TColor end_ = platform::clBlack;
    std::uint8_t steps_ = 128;
    TDirection direction_ = Horizontal;
    std::vector<platform::TColor> table_;
};

}  // namespace ui
