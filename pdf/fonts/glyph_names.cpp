/*
 * Maps between character codes, glyph names, Unicode and the PDF text encodings using built-in
 * font data tables. The tables between PDFDocEncoding and Windows-1252 and the StandardEncoding
 * names are built once, on first use, by codeTables, and only read afterwards. Name tables of the
 * built-in encodings feed the standard width lookups and the WinAnsi character map. Glyph names
 * reach Unicode through a packed name table, then through the uniXXXX and uXXXX forms, and text
 * strings are decoded from UTF-16BE or PDFDocEncoding into UTF-8.
 */
#include "pdf/fonts/glyph_names.h"

#include <algorithm>
#include <charconv>
#include <cctype>

#include "pdf/fonts/standard_font_data.h"

namespace pdf {

namespace {

using fontdata::kStandardGlyphNames;

// PDFDocEncoding bytes that differ from Windows-1252: (PDFDoc, Windows-1252).
constexpr std::uint8_t kPDFDocToAnsiPairs[34][2] = {
    {26, 136},  {31, 152},  {128, 149}, {129, 134}, {130, 135}, {131, 133}, {132, 151},
    {133, 150}, {134, 131}, {135, 31},  {136, 139}, {137, 155}, {138, 129}, {139, 137},
    {140, 132}, {141, 147}, {142, 148}, {143, 145}, {144, 146}, {145, 130}, {146, 153},
    {147, 141}, {148, 143}, {149, 144}, {150, 140}, {151, 138}, {152, 159}, {153, 142},
    {154, 160}, {155, 173}, {157, 154}, {159, 26},  {160, 128}, {173, 157},
};

// Unicode of the Windows-1252 bytes 0x80 to 0x9F (the five undefined bytes map to themselves).
constexpr std::uint16_t kAnsi80To9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte mapping each way between PDFDocEncoding and Windows-1252, and the glyph name of each
// StandardEncoding code (empty where it has none).
struct TCodeTables {
    std::array<std::uint8_t, 256> pdfDocToAnsi{};
    std::array<std::uint8_t, 256> ansiToPDFDoc{};
    std::array<std::string_view, 256> standardNames{};
};

const TCodeTables &codeTables() {
    // A function-local static, so the tables are built only once even when first reached from
    // several threads; every byte first maps to itself, then each listed pair overwrites both
    // directions.
    static const TCodeTables tables = [] {
        TCodeTables t;
        for (int i = 0; i < 256; ++i)
            t.pdfDocToAnsi[i] = t.ansiToPDFDoc[i] = static_cast<std::uint8_t>(i);
        for (const auto &pair : kPDFDocToAnsiPairs) {
            t.pdfDocToAnsi[pair[0]] = pair[1];
            t.ansiToPDFDoc[pair[1]] = pair[0];
        }
        for (const auto &glyph : kStandardGlyphNames)
            if (glyph.codes[StandardEncoding] >= 0)
                t.standardNames[glyph.codes[StandardEncoding]] = glyph.name;
        return t;
    }();
    return tables;
}

// Writes one code point as one to four UTF-8 bytes by its range; e.g. 0x20AC gives E2 82 AC.
void appendUtf8(std::string &out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Only bytes 0x80 to 0x9F differ from their Latin-1 code points; every other byte maps to its own
// value.
std::uint32_t ansiToUnicode(std::uint8_t b) { return b >= 0x80 && b < 0xA0 ? kAnsi80To9F[b - 0x80] : b; }

// "uniXXXX" (one BMP value) and "uXXXX" to "uXXXXXX", the forms that subset fonts use.
std::uint32_t unicodeFromUniName(std::string_view name) {
    // Only uppercase hex digits pass, four after "uni" or four to six after "u": "uni20AC" and
    // "u20AC" both give 0x20AC, while "uni20ac" gives 0.
    std::string_view digits;
    if (name.size() == 7 && name.starts_with("uni"))
        digits = name.substr(3);
    else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u')
        digits = name.substr(1);
    else
        return 0;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c)); }))
        return 0;
    std::uint32_t value = 0;
    // At most six hex digits, so the value fits in 32 bits.
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    return value;
}

}  // namespace

void GetEncodingGlyphNames(std::uint8_t encoding, TGlyphNames &names) {
    names.fill({});
    // StandardEncoding to PDFDocEncoding share one table whose codes column is indexed by the
    // encoding number; a negative code means the glyph is not in that encoding.
    if (encoding <= PDFDocEncoding) {
        for (const auto &glyph : kStandardGlyphNames)
            if (glyph.codes[encoding] >= 0)
                names[glyph.codes[encoding]] = glyph.name;
    } else if (encoding == MacExpertEncoding) {
        for (const auto &glyph : fontdata::kExpertGlyphNames)
            names[glyph.code] = glyph.name;
    } else if (encoding == SymbolEncoding || encoding == ZapfDingbatsEncoding) {
        const auto &table = encoding == SymbolEncoding ? fontdata::kSymbolCodeNames : fontdata::kDingbatsCodeNames;
        // The Symbol and dingbats tables start at code 32 and end at 254, so 255 and the codes
        // below 32 fall to the fill below.
        for (int code = 32; code < 255; ++code)
            names[code] = table[code - 32];
    }
    for (int code = 0; code < 256; ++code) {
        if (!names[code].empty())
            continue;
        // Codes that are still empty get .notdef, except in WinAnsiEncoding, where they get
        // .notdef below 33, space at 160, hyphen at 173 and bullet anywhere else, and at
        // MacRoman's 202, which gets space.
        if (encoding == WinAnsiEncoding)
            names[code] = code < 33 ? ".notdef" : code == 160 ? "space" : code == 173 ? "hyphen" : "bullet";
        else if (encoding == MacRomanEncoding && code == 202)
            names[code] = "space";
        else
            names[code] = ".notdef";
    }
}

void GlyphNamesToCharMap(const TGlyphNames &names, TGlyphNames &chars) {
    // The WinAnsi names are built once; the first code with a matching name becomes the character,
    // so space, named at 32 and at 160, maps to the byte 32.
    static const TGlyphNames winAnsi = [] {
        TGlyphNames n;
        GetEncodingGlyphNames(WinAnsiEncoding, n);
        return n;
    }();
    // Ligature names have no WinAnsi code, so the name itself is the text; minus becomes a
    // hyphen-minus.
    static constexpr std::string_view kLigatures[] = {"fi", "fl", "ff", "ffi"};
    for (int i = 0; i < 256; ++i) {
        const auto found = std::find(winAnsi.begin(), winAnsi.end(), names[i]);
        if (found != winAnsi.end())
            chars[i] = std::string(1, static_cast<char>(found - winAnsi.begin()));
        else if (std::find(std::begin(kLigatures), std::end(kLigatures), names[i]) != std::end(kLigatures))
            chars[i] = names[i];
        else if (names[i] == "minus")
            chars[i] = "-";
    }
}

void GetStandardFontWidths(int font, const TGlyphNames &names, TGlyphWidths &widths) {
    // Fonts 1 to 12 read one row of the Latin width table by the name's 1-based standard index;
    // names not in that list, empty ones included, get 750.
    if (font >= 1 && font <= 12) {
        for (int i = 0; i < 256; ++i) {
            const int index = IndexOfStandardGlyphName(names[i]);
            widths[i] = index > 0 ? fontdata::kStandardFontWidths[font - 1][index - 1] : 750;
        }
    } else if (font == 14) {
        // Only the dingbats' own names: other widths stay as the caller had them.
        for (int i = 0; i < 256; ++i)
            for (int code = 0; code < 223; ++code)
                if (names[i] == fontdata::kDingbatsCodeNames[code] && fontdata::kDingbatsCodeWidths[code] > 0) {
                    // The first dingbat name that matches and has a positive width sets the width;
                    // break ends the scan of the 223 names for this code.
                    widths[i] = fontdata::kDingbatsCodeWidths[code];
                    break;
                }
    } else if (font == 13) {
        const auto begin = std::begin(fontdata::kSymbolGlyphNames);
        const auto end = std::end(fontdata::kSymbolGlyphNames);
        for (int i = 0; i < 256; ++i) {
            // The binary search needs kSymbolGlyphNames sorted in byte order; the width sits at
            // the same position in kSymbolWidths, and names not found get 750.
            const auto found = std::lower_bound(begin, end, names[i], [](const char *a, const std::string &b) { return std::string_view(a) < b; });
            widths[i] = found != end && names[i] == *found ? fontdata::kSymbolWidths[found - begin] : 750;
        }
    }
}

int IndexOfStandardGlyphName(std::string_view name) {
    const auto begin = std::begin(kStandardGlyphNames);
    const auto end = std::end(kStandardGlyphNames);
    // kStandardGlyphNames must be sorted by name for lower_bound; the result is 1-based so that 0
    // can mean not found.
    const auto found = std::lower_bound(begin, end, name, [](const fontdata::TLatinGlyph &g, std::string_view n) { return std::string_view(g.name) < n; });
    return found != end && std::string_view(found->name) == name ? static_cast<int>(found - begin) + 1 : 0;
}

std::uint32_t GlyphNameToUnicode(std::string_view name) {
    if (name.empty())
        return 0;
    const unsigned char *table = fontdata::kGlyphNameUnicodeTable;
    const std::size_t size = fontdata::kGlyphNameUnicodeTableSize;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    // The table opens with one three-byte little-endian offset for each byte from 'A' to 'z', 58
    // slots including the six punctuation bytes between Z and a; names starting with any other
    // byte go straight to the uni forms.
    if (first >= 'A' && first <= 'z') {
        const unsigned char *slot = table + (first - 'A') * 3;
        std::size_t pos = static_cast<std::size_t>(slot[0] | slot[1] << 8 | slot[2] << 16);
        // Entries of one first letter stand together; the scan stops where the letter changes.
        while (pos >= 1 && pos < size) {
            // An entry is a length byte, the name bytes, then the Unicode value as two
            // little-endian bytes; pos points at the name, so the next name starts length + 3
            // bytes further on.
            const std::size_t length = table[pos - 1];
            // A zero length or an entry that would run past the end of the table also ends the
            // scan.
            if (length == 0 || pos + length + 2 > size || table[pos] != first)
                break;
            if (name == std::string_view(reinterpret_cast<const char *>(table + pos), length))
                return static_cast<std::uint32_t>(table[pos + length] | table[pos + length + 1] << 8);
            pos += length + 3;
        }
    }
    // Names not found in the table fall back to the uniXXXX and uXXXX forms, and to 0 when they
    // fit neither.
    return unicodeFromUniName(name);
}

const std::string &GetDingbatsFontData() {
    static const std::string data(reinterpret_cast<const char *>(fontdata::kDingbatsFontData), fontdata::kDingbatsFontDataSize);
    return data;
}

std::string_view GetHeiseiWidthTable() {
    return {reinterpret_cast<const char *>(fontdata::kHeiseiWidthTable), fontdata::kHeiseiWidthTableSize};
}

std::string DecodePDFTextString(std::string_view text) {
    std::string out;
    // Text starting with bytes 254 255 is read as big-endian 16-bit units; an odd trailing byte is
    // dropped.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 254 && static_cast<unsigned char>(text[1]) == 255) {
        for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
            std::uint32_t unit = static_cast<unsigned char>(text[i]) << 8 | static_cast<unsigned char>(text[i + 1]);
            // A high surrogate followed by a low one forms one code point, e.g. D83D DE00 gives
            // 0x1F600; an unpaired surrogate is written as U+FFFD.
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < text.size()) {
                const std::uint32_t low = static_cast<unsigned char>(text[i + 2]) << 8 | static_cast<unsigned char>(text[i + 3]);
                if (low >= 0xDC00 && low < 0xE000) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        }
        return out;
    }
    const auto &tables = codeTables();
    // Other text goes byte by byte from PDFDocEncoding through Windows-1252 to Unicode, reusing
    // the Windows-1252 table.
    for (const char c : text)
        appendUtf8(out, ansiToUnicode(tables.pdfDocToAnsi[static_cast<unsigned char>(c)]));
    return out;
}

std::string AnsiToPDFDoc(std::string_view text) {
    // Text marked as UTF-16BE is returned unchanged so that its bytes are not remapped.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 254 && static_cast<unsigned char>(text[1]) == 255)
        return std::string(text);
    std::string out(text);
    const auto &tables = codeTables();
    for (char &c : out)
        c = static_cast<char>(tables.ansiToPDFDoc[static_cast<unsigned char>(c)]);
    return out;
}

std::string_view StandardEncodingName(int code) {
    // Codes outside 0 to 255 give an empty view, as do codes that StandardEncoding leaves unnamed.
    return code >= 0 && code < 256 ? codeTables().standardNames[code] : std::string_view();
}

}  // namespace pdf
