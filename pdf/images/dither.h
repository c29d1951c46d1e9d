#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pdf/canvas/bitmap.h"

namespace pdf {

// Maps a colour to a palette index and gives back that entry's colour.
class TColorLookup {
public:
    virtual ~TColorLookup() = default;
    virtual std::uint8_t Lookup(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t &r2, std::uint8_t &g2,
                                std::uint8_t &b2) = 0;
    int ColorCount = 0;
};

// Black (0) or white (1) by weighted luminance against MonochromeThreshold.
class TMonochromeLookup : public TColorLookup {
public:
    static constexpr int MonochromeThreshold = 0x7F00;

    TMonochromeLookup() { ColorCount = 2; }
    std::uint8_t Lookup(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t &r2, std::uint8_t &g2,
                        std::uint8_t &b2) override;
};

// Serpentine driver: rows alternate left to right and right to left.
class TDitherEngine {
public:
    TDitherEngine(int width, TColorLookup &lookup) : Lookup(lookup), Width(width) {}
    virtual ~TDitherEngine() = default;

    virtual std::uint8_t DitherPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t &r2,
                                     std::uint8_t &g2, std::uint8_t &b2);
    virtual void AdvanceRow();

    int Direction = 1;
    int Column = 0;
    TColorLookup &Lookup;
    int Width;
};

// Error diffusion over the current row and the two below it, five columns wide. Each error row
// has two margin entries on either side, so spreading needs no edge tests.
class T5by3Ditherer : public TDitherEngine {
public:
    T5by3Ditherer(int width, TColorLookup &lookup);

    std::uint8_t DitherPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t &r2, std::uint8_t &g2,
                             std::uint8_t &b2) override;
    void AdvanceRow() override;

protected:
    // Rows current, next and after-next of one channel, and the cursor's entry in them.
    virtual void SpreadError(std::int32_t *current, std::int32_t *next, int error, std::int32_t *afterNext) = 0;

    int Divisor = 1;

private:
    std::array<std::array<std::vector<std::int32_t>, 3>, 3> errorRows_;  // [channel][row]
    int cursor_ = 2;
};

// The Stucki weights (sum 42), mirrored on right-to-left rows.
class TStuckiDitherer : public T5by3Ditherer {
public:
    TStuckiDitherer(int width, TColorLookup &lookup) : T5by3Ditherer(width, lookup) { Divisor = 42; }

protected:
    void SpreadError(std::int32_t *current, std::int32_t *next, int error, std::int32_t *afterNext) override;
};

// One byte per pixel, rows from the top: 0 black, 1 white.
std::vector<std::uint8_t> DitherToMonochrome(const TPDFBitmap &source);

}  // namespace pdf
