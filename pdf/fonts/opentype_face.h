#pragma once

// What a substitute for a CJK font reads from an installed OpenType or TrueType face besides its
// outlines: the glyph of each Unicode character and the vertical forms its GSUB 'vert' feature
// substitutes for glyphs in vertical writing.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf {

class TOpenTypeFace {
public:
    // Reads a face of a font file (of a collection, the face of that index); a face without the
    // tables maps nothing. The file's bytes outlive the face.
    explicit TOpenTypeFace(std::string_view file, int faceIndex = 0);

    // Whether the outlines are CFF ("OTTO"), else TrueType.
    bool CFFOutlines() const { return cff_; }
    // The "CFF " table; empty for TrueType outlines.
    std::string_view CFFTable() const { return cffTable_; }
    // The glyph of the character through the face's Unicode map (full repertoire first); 0 when
    // it has none.
    std::uint16_t Glyph(char32_t c) const;
    // The glyph that stands for the glyph in vertical writing; the glyph itself when none does.
    std::uint16_t VerticalForm(std::uint16_t glyph) const;

private:
    using TGlyphMap = std::vector<std::pair<std::uint32_t, std::uint16_t>>;  // sorted by the first

    void readCharacterMap(std::string_view cmap);
    void readVerticalForms(std::string_view gsub);

    bool cff_ = false;
    std::string_view cffTable_;
    TGlyphMap characters_;
    // One map per lookup of the feature, applied in lookup order.
    std::vector<TGlyphMap> vertical_;
};

}  // namespace pdf
