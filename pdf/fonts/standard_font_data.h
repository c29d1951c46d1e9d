#pragma once

// Constant font tables, generated at build time from installed packages (generate_font_data.py).

#include <cstddef>
#include <cstdint>

namespace pdf::fontdata {

// One glyph of the Latin character set: its name and its code in StandardEncoding,
// MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding (-1 where the encoding has none).
struct TLatinGlyph {
    const char *name;
    std::int16_t codes[4];
};

struct TExpertGlyph {
    const char *name;
    std::uint8_t code;  // in MacExpertEncoding
};

extern const TLatinGlyph kStandardGlyphNames[229];  // sorted by name (byte order)
extern const TExpertGlyph kExpertGlyphNames[93];
extern const char *const kSymbolGlyphNames[189];    // sorted by name (byte order)
extern const std::int16_t kStandardFontWidths[12][229];
extern const std::int16_t kSymbolWidths[189];
// Widths of the codes 32 to 254 of the Symbol and ZapfDingbats built-in encodings.
extern const std::int16_t kSymbolCodeWidths[223];
extern const std::int16_t kDingbatsCodeWidths[223];
// Glyph names of the same codes ("" where the encoding has none).
extern const char *const kSymbolCodeNames[223];
extern const char *const kDingbatsCodeNames[223];
extern const char *const kCFFStandardStrings[391];
extern const std::uint16_t kCFFExpertCharset[];     // string ids of GID 1 and up
extern const std::size_t kCFFExpertCharsetSize;
extern const std::uint16_t kCFFExpertSubsetCharset[];
extern const std::size_t kCFFExpertSubsetCharsetSize;
extern const char *const kMacGlyphNames[258];        // standard order of TrueType post tables
extern const unsigned char kGlyphNameUnicodeTable[];
extern const std::size_t kGlyphNameUnicodeTableSize;
extern const unsigned char kHeiseiWidthTable[];
extern const std::size_t kHeiseiWidthTableSize;
extern const unsigned char kDingbatsFontData[];
extern const std::size_t kDingbatsFontDataSize;

}  // namespace pdf::fontdata
