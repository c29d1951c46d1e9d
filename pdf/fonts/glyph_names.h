#pragma once

// Glyph names, the standard encodings and the standard font data.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

using TGlyphNames = std::array<std::string, 256>;
using TGlyphWidths = std::array<double, 256>;

enum TPDFBuiltinEncoding : std::uint8_t {
    StandardEncoding = 0,
    MacRomanEncoding = 1,
    WinAnsiEncoding = 2,
    PDFDocEncoding = 3,
    MacExpertEncoding = 4,
    // The built-in encodings of the standard Symbol and ZapfDingbats fonts.
    SymbolEncoding = 5,
    ZapfDingbatsEncoding = 6,
};

// The glyph name of every code of a built-in encoding.
void GetEncodingGlyphNames(std::uint8_t encoding, TGlyphNames &names);
// A one-character string (a WinAnsiEncoding code) for each glyph name; unknown names keep their entry.
void GlyphNamesToCharMap(const TGlyphNames &names, TGlyphNames &chars);
// Widths of the standard fonts 1 (Courier) to 13 (Symbol) by glyph name; 14 (ZapfDingbats) sets
// only the widths of its own glyph names; other font numbers leave widths alone.
void GetStandardFontWidths(int font, const TGlyphNames &names, TGlyphWidths &widths);
// Position 1 to 229 of a name among the standard Latin glyph names, 0 when it is not there.
int IndexOfStandardGlyphName(std::string_view name);
// The Unicode value of a glyph name (the standard glyph list, then "uniXXXX" and "uXXXX[XX]"), 0 when unknown.
std::uint32_t GlyphNameToUnicode(std::string_view name);
// The dingbats TrueType font (ZapfDingbats glyphs), the same bytes on every call.
const std::string &GetDingbatsFontData();
// The width table of the substitute for HeiseiKakuGo-W5: six blocks of a high byte and 256
// big-endian 16-bit widths (0 = no entry).
std::string_view GetHeiseiWidthTable();
// A PDF text string (UTF-16BE with byte order mark, else PDFDocEncoding) as UTF-8.
std::string DecodePDFTextString(std::string_view text);
// Windows-1252 bytes as PDFDocEncoding bytes; a UTF-16BE text (254 255 ...) is returned unchanged.
std::string AnsiToPDFDoc(std::string_view text);

// The StandardEncoding name of a code, empty when it has none (for seac accents).
std::string_view StandardEncodingName(int code);

}  // namespace pdf
