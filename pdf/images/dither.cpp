/*
 * Dithers a bitmap of four bytes a pixel to black and white by Stucki error diffusion in
 * serpentine order. TDitherEngine keeps Column and Direction and turns them round at each row.
 * T5by3Ditherer keeps three error rows a channel: it corrects each pixel by the error gathered for
 * it, asks the lookup for the nearest palette colour, and passes the remainder to SpreadError.
 * DitherPixel must be called until Column leaves the row and then AdvanceRow, as
 * DitherToMonochrome does, because cursor_ and Column move in step.
 */
#include "pdf/images/dither.h"

#include <algorithm>

namespace pdf {

std::uint8_t TMonochromeLookup::Lookup(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t &r2,
                                       std::uint8_t &g2, std::uint8_t &b2)
{
    // The weights sum to 256, so a gray g gives 256·g: gray 128 gives 32768, above the threshold,
    // and is white; gray 127 gives exactly 32512 and stays black.
    bool white = 77 * r + 150 * g + 29 * b > MonochromeThreshold;
    r2 = g2 = b2 = white ? 255 : 0;
    return white ? 1 : 0;
}

std::uint8_t TDitherEngine::DitherPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t &r2,
                                        std::uint8_t &g2, std::uint8_t &b2)
{
    std::uint8_t index = Lookup.Lookup(r, g, b, r2, g2, b2);
    // Column moves one step in the row's direction, so the driving loop ends once it leaves
    // 0..Width − 1.
    Column += Direction;
    return index;
}

void TDitherEngine::AdvanceRow()
{
    Direction = -Direction;
    // A row left to right starts at column 0, a row right to left at Width − 1.
    Column = Direction == 1 ? 0 : Width - 1;
}

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup &lookup) : TDitherEngine(width, lookup)
{
    // Width plus two margin entries on each side; a negative width counts as 0.
    for (auto &channel : errorRows_)
        for (auto &row : channel)
            row.assign(static_cast<std::size_t>(std::max(width, 0)) + 4, 0);
}

std::uint8_t T5by3Ditherer::DitherPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t &r2,
                                        std::uint8_t &g2, std::uint8_t &b2)
{
    std::array<int, 3> values{r, g, b};
    for (int c = 0; c < 3; ++c) {
        // Integer division truncates toward zero, as the weights' rounding expects.
        int v = values[c] + (errorRows_[c][0][cursor_] + Divisor / 2) / Divisor;
        values[c] = std::clamp(v, 0, 255);
    }
    std::uint8_t index =
        TDitherEngine::DitherPixel(static_cast<std::uint8_t>(values[0]), static_cast<std::uint8_t>(values[1]),
                                   static_cast<std::uint8_t>(values[2]), r2, g2, b2);
    const std::array<int, 3> palette{r2, g2, b2};
    for (int c = 0; c < 3; ++c) {
        auto &rows = errorRows_[c];
        // Each pointer sits at the cursor's entry, so SpreadError writes at signed offsets from it
        // that stay within the margins.
        SpreadError(rows[0].data() + cursor_, rows[1].data() + cursor_, values[c] - palette[c],
                    rows[2].data() + cursor_);
    }
    cursor_ += Direction;
    return index;
}

void T5by3Ditherer::AdvanceRow()
{
    for (auto &rows : errorRows_) {
        std::fill(rows[0].begin(), rows[0].end(), 0);
        // The finished row, zeroed, rotates to the after-next place, and the old next row becomes
        // current.
        std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    }
    TDitherEngine::AdvanceRow();
    // The cursor is Column + 2 because of the two left margin entries: column 0 is entry 2, column
    // Width − 1 is entry Width + 1.
    cursor_ = Direction == 1 ? 2 : Width + 1;
}

void TStuckiDitherer::SpreadError(std::int32_t *current, std::int32_t *next, int e, std::int32_t *afterNext)
{
    if (e == 0)
        return;
    const int d = Direction;
    // Errors are kept times their weight and divided back, rounded, when the pixel is read: an
    // error of 100 puts 800 on the next pixel, read as (800 + 21) / 42 = 19.
    current[d] += 8 * e;
    current[2 * d] += 4 * e;
    next[-2 * d] += 2 * e;
    next[-d] += 4 * e;
    next[0] += 8 * e;
    next[d] += 4 * e;
    next[2 * d] += 2 * e;
    afterNext[-2 * d] += e;
    afterNext[-d] += 2 * e;
    afterNext[0] += 4 * e;
    afterNext[d] += 2 * e;
    afterNext[2 * d] += e;
}

std::vector<std::uint8_t> DitherToMonochrome(const TPDFBitmap &source)
{
    const int width = source.Width(), height = source.Height();
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(width) * height);
    TMonochromeLookup lookup;
    TStuckiDitherer ditherer(width, lookup);
    std::uint8_t r2, g2, b2;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = source.Row(y);
        std::uint8_t *out = dest.data() + static_cast<std::size_t>(y) * width;
        // Each row runs until DitherPixel moves Column off either end, in whichever direction
        // AdvanceRow set.
        while (ditherer.Column >= 0 && ditherer.Column < width) {
            int x = ditherer.Column;
            // Four bytes a pixel, blue first, so red is p[2].
            const std::uint8_t *p = row + x * 4;
            out[x] = ditherer.DitherPixel(p[2], p[1], p[0], r2, g2, b2);
        }
        ditherer.AdvanceRow();
    }
    return dest;
}

}  // namespace pdf
