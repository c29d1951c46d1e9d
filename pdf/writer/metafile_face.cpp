/*
 * Builds per-em measurements of an installed face: Installed reads the font (falling back to
 * Arial), keeps ascent and cell height from metrics given per thousand, the Unicode map and
 * horizontal metrics, and derives three average widths from them. CharAdvance maps a character to
 * a glyph and GlyphAdvance scales its advance by units per em; an unreadable face keeps the
 * header's defaults and answers every advance with its stored average.
 */
#include "pdf/writer/metafile_face.h"

namespace pdfwriter {

namespace {

// The classic OS/2 table's weights per thousand letters of English text, for a to z and the space.
constexpr int kLetterWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56, 56, 17, 4, 49, 56, 71, 31, 10, 18, 3, 18, 2};
// The space and letter weights add up to 1000, so dividing the weighted sum by 1000 gives a mean.
constexpr int kSpaceWeight = 166;

}  // namespace

TMetafileFace TMetafileFace::Installed(const std::string &face, bool bold, bool italic) {
    TMetafileFace out;
    std::shared_ptr<const platform::TFontData> data = platform::TFontData::Installed(face, bold, italic);
    if (!data) data = platform::TFontData::Installed("Arial", bold, italic);
    platform::TFontMetrics m;
    // Returning here leaves data_ null, so advances fall back to the stored average.
    if (!data || !platform::ReadFontMetrics(*data, m) || m.Ascent + m.Descent <= 0 || m.UnitsPerEm <= 0) return out;
    out.data_ = data;
    out.unitsPerEm_ = m.UnitsPerEm;
    out.ascent_ = m.Ascent / 1000.0;
    out.height_ = (m.Ascent + m.Descent) / 1000.0;
    if (const auto cmap = data->Table("cmap")) platform::sfnt::ReadCmapFormat4(*cmap, out.cmap_);
    const auto hhea = data->Table("hhea");
    // The number of horizontal metrics sits at offset 34 of hhea; 0 when hhea is missing.
    out.hmtx_ = {data->Table("hmtx").value_or(std::string_view()), hhea ? platform::sfnt::U16Or0(*hhea, 34) : 0u};
    const auto os2 = data->Table("OS/2");
    // The OS/2 average width, a signed value at offset 2, taken per em.
    out.averages_[avStored] = os2 && os2->size() >= 4 ? platform::sfnt::S16(*os2, 2) / out.unitsPerEm_ : 0;
    // CharAdvance needs data_, cmap_, hmtx_ and unitsPerEm_, all set above.
    double weighted = kSpaceWeight * out.CharAdvance(' ');
    for (int i = 0; i < 26; ++i) weighted += kLetterWeights[i] * out.CharAdvance(static_cast<std::uint32_t>('a' + i));
    out.averages_[avClassic] = weighted / 1000;
    double sum = 0;
    for (std::uint32_t c = 0x20; c < 0x7F; ++c) sum += out.CharAdvance(c);
    // The mean over the 95 codes 0x20 to 0x7E.
    out.averages_[avAscii] = sum / (0x7F - 0x20);
    return out;
}

double TMetafileFace::CharAdvance(std::uint32_t c) const {
    if (!data_) return averages_[avStored];
    // A symbol font's map holds its codes at U+F000 and up.
    const std::uint32_t code = cmap_.Symbol() && c < 0x100 ? 0xF000 + c : c;
    return GlyphAdvance(cmap_.Glyph(code));
}

double TMetafileFace::GlyphAdvance(unsigned glyph) const {
    if (!data_) return averages_[avStored];
    return hmtx_.Advance(glyph) / unitsPerEm_;
}

}  // namespace pdfwriter
