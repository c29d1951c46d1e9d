#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fonts/font_data.h"
#include "platform/fonts/sfnt.h"

namespace pdfwriter {

// An installed face as the metafile player measures a logical font with it, per em of 1: the
// Windows ascent and cell height (a positive font height is the cell's), the average character
// width a font width of its own is measured against, and the advances of characters and glyphs.
class TMetafileFace {
public:
    // How producers take a face's average character width: the weighted lower case and space of
    // the classic OS/2 table (what the system reports for Arial, Times New Roman and Courier New,
    // whose installed equivalents store another value), the OS/2 table's own value, and the mean
    // of the printable ASCII characters (LibreOffice).
    enum TAverage { avClassic, avStored, avAscii, avCount };

    // The face as installed, else Arial's equivalent; Arial's proportions when neither can be read.
    static TMetafileFace Installed(const std::string &face, bool bold, bool italic);

    double Ascent() const { return ascent_; }
    double Height() const { return height_; }
    // 0 when the face cannot tell.
    double Average(TAverage kind) const { return averages_[kind]; }
    // The advance of a character (its glyph through the face's Unicode map) or of a glyph; the
    // stored average for a face that cannot be read.
    double CharAdvance(std::uint32_t c) const;
    double GlyphAdvance(unsigned glyph) const;

private:
    double ascent_ = 0.905, height_ = 1.117;
    std::array<double, avCount> averages_{0.441, 0.441, 0.527};
    std::shared_ptr<const platform::TFontData> data_;
    platform::sfnt::TCmapFormat4 cmap_;
    platform::sfnt::THorizontalMetrics hmtx_;
    double unitsPerEm_ = 0;
};

}  // namespace pdfwriter
