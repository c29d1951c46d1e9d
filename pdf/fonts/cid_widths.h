#pragma once

// The glyph widths of a CID font: the W array, or the built-in table of the HeiseiKakuGo-W5
// substitute, with a default width.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "pdf/fonts/font_streams.h"

namespace pdf {

class TPDFArray;

class TPDFCIDWidths {
public:
    struct Range {
        std::uint32_t First = 0, Last = 0;
        int Width = 0;
    };

    explicit TPDFCIDWidths(int defaultWidth) : Default(defaultWidth) {}

    // Appends a run of CIDs; an earlier run holding a CID wins over a later one.
    void Add(std::uint32_t first, std::uint32_t last, int width);
    // The width of the first run holding the CID; false when none does.
    bool Find(std::uint32_t cid, int &width) const;
    // The width of the CID, Default when no run holds it.
    int Width(std::uint32_t cid) const;
    const std::vector<Range> &Ranges() const { return ranges_; }

    int Default;

private:
    std::vector<Range> ranges_;
    bool ascending_ = true;  // runs sorted and apart: a binary search finds the first holder
};

// The vertical metrics of a CID font (writing mode 1), in thousandths of text space: the
// vertical advance w1y (negative: downwards) and the position vector (vx, vy) from the glyph's
// vertical origin to its horizontal one. vx is half the horizontal width unless W2 gives it.
class TPDFCIDVerticalMetrics {
public:
    struct Metrics {
        double advance, vx, vy;
    };

    // DW2: the position's vy and the advance of every CID that W2 leaves out.
    TPDFCIDVerticalMetrics(double defaultY, double defaultAdvance) : defaultY_(defaultY), defaultAdvance_(defaultAdvance) {}

    // Appends a run of CIDs; an earlier run holding a CID wins over a later one.
    void Add(std::uint32_t first, std::uint32_t last, const Metrics &metrics);
    // The metrics of the CID whose horizontal width is w0.
    Metrics Find(std::uint32_t cid, double w0) const;

private:
    struct Range {
        std::uint32_t first, last;
        Metrics metrics;
    };
    double defaultY_, defaultAdvance_;
    std::vector<Range> ranges_;
};

// The vertical metrics of a W2 array ("c [w1y vx vy ...]" or "c1 c2 w1y vx vy") over the DW2
// defaults ([880 -1000] when the font gives none). Reading stops at the first element out of
// place.
std::unique_ptr<TPDFCIDVerticalMetrics> ParseCIDVerticalMetrics(const TPDFArray *w2, const TPDFArray *dw2,
                                                                TPDFResolver *onResolve = nullptr);

// The widths of a W array: "c [w1 w2 ...]" gives CIDs c, c+1, ... their widths, "c1 c2 w" gives
// CIDs c1 to c2 the rounded width w. Reading stops at the first element out of place.
std::unique_ptr<TPDFCIDWidths> ParseCIDWidths(const TPDFArray &w, int defaultWidth,
                                              TPDFResolver *onResolve = nullptr);

// The widths of a built-in table: blocks of 513 bytes, a high byte and 256 big-endian 16-bit
// widths for the low bytes 0 to 255 (0 = no entry).
std::unique_ptr<TPDFCIDWidths> LoadBuiltinCIDWidths(std::string_view table, int defaultWidth);

}  // namespace pdf
