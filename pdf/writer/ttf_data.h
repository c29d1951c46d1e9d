#pragma once

// The TrueType data of a font written as a composite font for Unicode text: its character map as
// a sorted table of characters with glyphs and widths, the characters used, and from them the
// widths array, the ToUnicode map and a subset of the font program that keeps the glyph numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/font_data.h"
#include "platform/fonts/sfnt.h"

namespace pdfwriter {

class TTTFData {
public:
    struct TCharEntry {
        std::uint16_t code = 0;   // UTF-16 value
        std::uint16_t glyph = 0;
        std::uint16_t width = 0;  // thousandths of the text size
        bool used = false;
    };

    // The installed face of the name and style (1 bold, 2 italic); raises "Cannot recieve data
    // from font" when there is none or a table is missing.
    TTTFData(const std::string &faceName, bool embed, std::uint8_t style);
    // The face's own data (tests, fuzzing).
    TTTFData(std::shared_ptr<const platform::TFontData> font, bool embed);

    int GetCharWidth(std::uint16_t code) const;
    // Marks the character used and returns its glyph; a character the font lacks gives glyph 0,
    // which is kept in the subset and the widths but maps to no text.
    std::uint16_t UseChar(std::uint16_t code);
    // Marks a glyph used by its number (glyph text); a glyph no character maps to is kept in
    // the subset and the widths but maps to no text.
    void UseGlyph(std::uint16_t glyph);
    // The advance of a glyph in thousandths of the text size.
    int GlyphWidth(std::uint16_t glyph) const { return GetGlyphWidth(glyph); }
    // The first entry with the glyph; nullptr when none has it.
    const TCharEntry *FindGlyph(std::uint16_t glyph) const;
    // The /W array of the used glyphs, "[g[w]g[w]]".
    std::string GetWidthsArray() const;
    // The ToUnicode character map text of the used characters (lines end with CR).
    std::string WriteToUnicodeCMap(const std::string &resourceName) const;
    // The subset font program: every glyph number of the source, only the used glyphs' outlines.
    std::string SaveSubsetToStream() const;

    bool FixedPitch = false;
    bool Embed = false;
    const std::vector<TCharEntry> &Chars() const { return chars_; }

private:
    void LoadFont();
    void BuildCharMap();
    // Index of the entry of the code; -1 when the font lacks it.
    int FindChar(std::uint16_t code) const;
    std::uint16_t GetGlyphWidth(std::uint16_t glyph) const;

    std::shared_ptr<const platform::TFontData> font_;
    platform::sfnt::TCmapFormat4 cmap_;
    platform::sfnt::THorizontalMetrics metrics_;
    unsigned numGlyphs_ = 0, unitsPerEm_ = 0;
    bool longLoca_ = false;
    std::vector<TCharEntry> chars_;
    // Used glyphs without a character: glyph 0 for characters the font lacks, glyph text.
    std::vector<std::uint16_t> unmappedGlyphs_;
};

// The font errors as the writer raises them: 0 "Incorrect or unknown font format", 1 "Cannot
// recieve data from font".
[[noreturn]] void RaiseFontError(int kind);
// A table the writer cannot do without: error 1 when the font lacks it, 0 when it is shorter.
std::string_view RequiredFontTable(const platform::TFontData &font, std::string_view tag, std::size_t minSize);

}  // namespace pdfwriter
