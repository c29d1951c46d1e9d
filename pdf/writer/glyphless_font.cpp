/*
 * Builds a two-glyph TrueType program with no outlines, byte by byte, and writes it into a PDF as
 * a composite font for invisible text. GlyphlessTrueType gets each table from the helpers below
 * and lays them out behind a table directory, each table padded to four bytes. It then patches
 * head's checksum field from the sum of the whole font. SaveGlyphlessFont compresses that program
 * and writes each of these under a number taken from the document: the font file, its descriptor,
 * a CIDToGIDMap that sends every code to glyph 1, the descendant CIDFont and a ToUnicode map. It
 * then writes the Type0 dictionary that refers to them, under the number the caller chose.
 */
#include "pdf/writer/glyphless_font.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/filters/flate.h"

namespace pdfwriter {

namespace {

constexpr const char *kCRLF = "\r\n";
constexpr char kBaseFont[] = "GlyphLessFont";

// Writes the low 16 bits big-endian; a negative value comes out as two's complement, so -100 gives
// FF 9C.
void Put16(std::string &out, int v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void Put32(std::string &out, std::uint32_t v)
{
    Put16(out, static_cast<int>(v >> 16));
    Put16(out, static_cast<int>(v & 0xFFFF));
}

// Sums the table as big-endian 32-bit words, wrapping modulo 2^32; a last partial word is padded
// with zeros, so "abcde" adds 0x61626364 and then 0x65000000.
std::uint32_t CheckSum(std::string_view table)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

std::string Head()
{
    std::string t;
    Put32(t, 0x00010000);  // version
    Put32(t, 0x00010000);  // font revision
    Put32(t, 0);           // checksum adjustment, set once the whole font is known
    Put32(t, 0x5F0F3CF5);
    Put16(t, 0x000B);  // baseline and left side bearing at 0, integer scaling
    Put16(t, 1000);    // units per em
    for (int stamp = 0; stamp < 2; ++stamp) {  // created, modified: 2026-01-01, seconds since 1904
        Put32(t, 0);
        Put32(t, 3850070400u);
    }
    for (int v : {0, kGlyphlessDescent, kGlyphlessAdvance, kGlyphlessAscent}) Put16(t, v);
    Put16(t, 0);  // mac style
    Put16(t, 8);  // smallest readable size
    Put16(t, 2);  // direction hint
    Put16(t, 0);  // short loca offsets
    Put16(t, 0);  // glyph data format
    return t;
}

std::string Hhea()
{
    std::string t;
    Put32(t, 0x00010000);
    for (int v : {kGlyphlessAscent, kGlyphlessDescent, 0, kGlyphlessAdvance, 0, 0, kGlyphlessAdvance, 1, 0, 0, 0, 0,
                  0, 0, 0})
        Put16(t, v);
    // Must equal the two entries that Hmtx writes.
    Put16(t, 2);  // horizontal metrics for both glyphs
    return t;
}

std::string Maxp()
{
    std::string t;
    Put32(t, 0x00010000);
    // Must agree with Hmtx's two metrics and with the three offsets in Loca's six bytes.
    Put16(t, 2);  // glyphs
    for (int v : {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) Put16(t, v);
    return t;
}

std::string Hmtx()
{
    std::string t;
    for (int glyph = 0; glyph < 2; ++glyph) {
        Put16(t, kGlyphlessAdvance);
        Put16(t, 0);
    }
    return t;
}

// Both glyphs empty: every offset 0, and a glyf table of nothing.
std::string Loca() { return std::string(6, '\0'); }

// A (3,1) map with the closing segment only: the PDF reaches the glyph through its CIDToGIDMap.
std::string Cmap()
{
    std::string t;
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, 3);
    Put16(t, 1);
    Put32(t, 12);
    // The encoding record above points 12 bytes in, which is where this subtable begins: the
    // 4-byte header plus the one 8-byte record.
    Put16(t, 4);   // format
    Put16(t, 24);  // length
    Put16(t, 0);   // language
    for (int v : {2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1, 0}) Put16(t, v);
    return t;
}

std::string Post()
{
    std::string t;
    // Version 3 stores no glyph names.
    Put32(t, 0x00030000);
    Put32(t, 0);  // italic angle
    Put16(t, -100);
    Put16(t, 50);
    Put32(t, 1);  // fixed pitch
    t.append(16, '\0');
    return t;
}

// 256 ranges of 256 codes, each code its own UTF-16 unit; the surrogate rows are left out.
std::string ToUnicodeCMap()
{
    std::string text =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<int> rows;
    // Rows 0xD8 to 0xDF are skipped, leaving 248 rows.
    for (int row = 0; row < 256; ++row)
        if (row < 0xD8 || row > 0xDF) rows.push_back(row);
    // Each beginbfrange block here holds at most 100 entries, so the 248 rows go out as blocks of
    // 100, 100 and 48.
    for (std::size_t first = 0; first < rows.size(); first += 100) {
        const std::size_t count = std::min<std::size_t>(100, rows.size() - first);
        text += std::to_string(count) + " beginbfrange\n";
        for (std::size_t i = first; i < first + count; ++i) {
            const std::string hi = {kHex[rows[i] >> 4], kHex[rows[i] & 15]};
            // Row 0x41, for instance, gives "<4100> <41FF> <4100>": codes 4100 to 41FF map to the
            // same values.
            text += "<" + hi + "00> <" + hi + "FF> <" + hi + "00>\n";
        }
        text += "endbfrange\n";
    }
    text += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return text;
}

std::string Flate(std::string_view data) { return pdf::FlateCompressText(data, 3); }

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

std::string GlyphlessTrueType()
{
    // Tags in ascending order, as the table directory wants them.
    const std::array<std::pair<const char *, std::string>, 8> tables = {{
        {"cmap", Cmap()}, {"glyf", ""}, {"head", Head()}, {"hhea", Hhea()},
        {"hmtx", Hmtx()}, {"loca", Loca()}, {"maxp", Maxp()}, {"post", Post()},
    }};
    std::string font;
    Put32(font, 0x00010000);
    Put16(font, static_cast<int>(tables.size()));
    Put16(font, 128);  // search range: 8 tables
    Put16(font, 3);
    Put16(font, 0);
    // Table data starts after the 12-byte header and 16 bytes per directory entry, which is 140
    // for 8 tables.
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
    std::size_t headOffset = 0;
    for (const auto &[tag, data] : tables) {
        font.append(tag, 4);
        // Head's checksum is taken here while its adjustment field still holds 0.
        Put32(font, CheckSum(data));
        Put32(font, offset);
        Put32(font, static_cast<std::uint32_t>(data.size()));
        if (std::string_view(tag) == "head") headOffset = offset;
        // Each table starts on a four-byte boundary, so the 54-byte head table moves the offset on
        // by 56.
        offset += static_cast<std::uint32_t>((data.size() + 3) & ~std::size_t{3});
    }
    for (const auto &table : tables) {
        font += table.second;
        font.append((4 - table.second.size() % 4) % 4, '\0');
    }
    // The field at head's byte 8 still holds 0, so writing this difference there makes the
    // checksum of the finished font come out to 0xB1B0AFBA.
    const std::uint32_t adjustment = 0xB1B0AFBAu - CheckSum(font);
    // Written big-endian into bytes 8 to 11 of head, after its version and font revision.
    for (int i = 0; i < 4; ++i) font[headOffset + 8 + static_cast<std::size_t>(i)] = static_cast<char>(adjustment >> (24 - 8 * i));
    return font;
}

void SaveGlyphlessFont(TPDFFontDocument &document, int number)
{
    const std::string program = GlyphlessTrueType();
    const std::string packed = Flate(program);
    const int fontFile = document.AllocObjectNumber();
    // /Length1 gives the size of the program before compression, and /Length gives the size of the
    // packed bytes.
    document.WriteStreamObject(fontFile,
                               "/Filter /FlateDecode /Length " + std::to_string(packed.size()) + " /Length1 " +
                                   std::to_string(program.size()) + kCRLF,
                               packed);

    const int descriptor = document.AllocObjectNumber();
    std::string lines = "/Type /FontDescriptor\r\n/FontName /" + std::string(kBaseFont) + kCRLF;
    lines += "/Flags 5\r\n/FontBBox [0 " + std::to_string(kGlyphlessDescent) + " " + std::to_string(kGlyphlessAdvance) +
             " " + std::to_string(kGlyphlessAscent) + "]\r\n";
    lines += "/ItalicAngle 0\r\n/Ascent " + std::to_string(kGlyphlessAscent) + "\r\n/Descent " +
             std::to_string(kGlyphlessDescent) + "\r\n/CapHeight " + std::to_string(kGlyphlessAscent) +
             "\r\n/StemV 80\r\n/FontFile2 " + Ref(fontFile) + kCRLF;
    document.WriteObject(descriptor, lines);

    // Every code to the one empty glyph.
    std::string map;
    map.reserve(2 * 65536);
    // Writes 65536 two-byte entries, 131072 bytes in all, each naming glyph 1 big-endian; the map
    // is compressed before it is written.
    for (int code = 0; code < 65536; ++code) map += std::string_view("\0\1", 2);
    const std::string packedMap = Flate(map);
    const int cidToGid = document.AllocObjectNumber();
    document.WriteStreamObject(cidToGid, "/Filter /FlateDecode /Length " + std::to_string(packedMap.size()) + kCRLF,
                               packedMap);

    const int descendant = document.AllocObjectNumber();
    lines = "/Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont /" + std::string(kBaseFont) + kCRLF;
    lines += "/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>>\r\n";
    // /DW gives every CID the same width, so no /W array is needed.
    lines += "/FontDescriptor " + Ref(descriptor) + "\r\n/DW " + std::to_string(kGlyphlessAdvance) +
             "\r\n/CIDToGIDMap " + Ref(cidToGid) + kCRLF;
    document.WriteObject(descendant, lines);

    const std::string cmap = Flate(ToUnicodeCMap());
    const int toUnicode = document.AllocObjectNumber();
    document.WriteStreamObject(toUnicode, "/Filter /FlateDecode /Length " + std::to_string(cmap.size()) + kCRLF, cmap);

    lines = "/Type /Font\r\n/Subtype /Type0\r\n/BaseFont /" + std::string(kBaseFont) + kCRLF;
    lines += "/Encoding /Identity-H\r\n/DescendantFonts [" + Ref(descendant) + "]\r\n/ToUnicode " + Ref(toUnicode) + kCRLF;
    // Written last, under the caller's number, once every object it refers to has a number.
    document.WriteObject(number, lines);
}

}  // namespace pdfwriter
