#include "ui/menus/gradient.h"

#include "ui/color.h"

#include <algorithm>

namespace ui {

void TGradient::SetBeginColor(platform::TColor color) {
    if (color == begin_)
        return;
    begin_ = color;
    table_.clear();
}

void TGradient::SetEndColor(platform::TColor color) {
    if (color == end_)
        return;
    end_ = color;
    table_.clear();
}

void TGradient::BuildTable() {
    const platform::TColor b = ColorToRGB(begin_);
    const platform::TColor e = ColorToRGB(end_);
    const auto channel = [this](int from, int to, int i) {
        // Cut towards zero, so the last entry stops one step short of the end colour.
        return static_cast<std::uint8_t>(from - static_cast<int>(static_cast<double>(from - to) / steps_ * i));
    };
    table_.resize(steps_);
    for (int i = 0; i < steps_; ++i)
        table_[static_cast<std::size_t>(i)] =
            platform::RGB(channel(platform::GetRValue(b), platform::GetRValue(e), i),
                          channel(platform::GetGValue(b), platform::GetGValue(e), i),
                          channel(platform::GetBValue(b), platform::GetBValue(e), i));
}

platform::TColor TGradient::GetColor(int index) {
    if (index < 0 || index >= steps_)
        throw EInvalidIndex("Index out of range");
    if (table_.empty())
        BuildTable();
    return table_[static_cast<std::size_t>(index)];
}

void TGradient::Draw(TCanvas &canvas, const TRect &rect) {
    if (direction_ == Horizontal)
        DrawHorizontal(canvas, rect);
    else
        DrawVertical(canvas, rect);
}

// Each band is one pixel wider than its share so that rounding never leaves a gap; the overlap
// is painted over by the next band, and the last one is clipped to the rectangle.
void TGradient::DrawHorizontal(TCanvas &canvas, const TRect &rect) {
    const double w = static_cast<double>(rect.Width()) / steps_;
    for (int i = 0; i < steps_; ++i) {
        const int x = rect.Left + static_cast<int>(w * i);
        const int right = std::min(x + static_cast<int>(w + 1), rect.Right);
        gdi::FillRect(canvas, {x, rect.Top, right, rect.Bottom}, GetColor(i));
    }
}

void TGradient::DrawVertical(TCanvas &canvas, const TRect &rect) {
    const double w = static_cast<double>(rect.Height()) / steps_;
    for (int i = 0; i < steps_; ++i) {
        const int y = rect.Top + static_cast<int>(w * i);
        const int bottom = std::min(y + static_cast<int>(w + 1), rect.Bottom);
        gdi::FillRect(canvas, {rect.Left, y, rect.Right, bottom}, GetColor(i));
    }
}

}  // namespace ui
