/*
 * Assembles minimal sfnt fonts in memory for tests, writing every number big-endian through put16
 * and put32. buildFont always emits head, maxp, long-offset loca and glyf built from the raw glyph
 * records. It adds hhea and hmtx only when advances are given, then appends the extra tables in
 * order. It prefixes a table directory whose offsets follow the tables laid end to end, each
 * padded to four bytes. simpleGlyph and compositeGlyph produce glyph records with all-zero
 * bounding boxes, and cmapTable produces a cmap of one format 4 subtable.
 */
#include "pdf/fonts/truetype_builder.h"

namespace fonttest {

// Only the low 16 bits are kept, so -1 is written as FF FF.
void put16(std::string &s, int v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
void put32(std::string &s, std::uint32_t v) {
    put16(s, static_cast<int>(v >> 16));
    put16(s, static_cast<int>(v & 0xFFFF));
}

std::string buildFont(const FontParts &p) {
    std::vector<std::pair<std::string, std::string>> tables;
    std::string head;
    put32(head, 0x10000);
    put32(head, 0x10000);
    put32(head, 0);
    put32(head, 0x5F0F3CF5);
    put16(head, 0);
    put16(head, p.unitsPerEm);
    head += std::string(16, '\0');
    for (int i = 0; i < 4; ++i)
        put16(head, 0);
    put16(head, 0);
    put16(head, 8);
    put16(head, 2);
    // indexToLocFormat 1 means loca holds 32-bit offsets, as the loop below writes them.
    put16(head, 1);
    put16(head, 0);
    tables.emplace_back("head", head);
    std::string maxp;
    // maxp version 0.5 carries only numGlyphs.
    put32(maxp, 0x5000);
    put16(maxp, static_cast<int>(p.glyphs.size()));
    tables.emplace_back("maxp", maxp);
    std::string loca, glyf;
    for (const auto &g : p.glyphs) {
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf += g;
    }
    // The closing offset gives the last glyph its length; glyph i spans loca[i] to loca[i+1], so
    // an empty record makes an empty glyph.
    put32(loca, static_cast<std::uint32_t>(glyf.size()));
    tables.emplace_back("loca", loca);
    tables.emplace_back("glyf", glyf);
    if (!p.advances.empty()) {
        std::string hhea;
        put32(hhea, 0x10000);
        for (int i = 0; i < 15; ++i)  // metrics, caret, reserved and data format
            put16(hhea, 0);
        // numberOfHMetrics lands at byte 34 of hhea, after the 4-byte version and 15 zero words.
        put16(hhea, static_cast<int>(p.advances.size()));
        tables.emplace_back("hhea", hhea);
        std::string hmtx;
        for (int a : p.advances) {
            put16(hmtx, a);
            put16(hmtx, 0);
        }
        tables.emplace_back("hmtx", hmtx);
    }
    for (const auto &t : p.extra)
        tables.push_back(t);
    std::string out;
    put32(out, p.version);
    put16(out, static_cast<int>(tables.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    // Table data starts after the 12-byte header and 16 bytes per record; with 5 tables the first
    // sits at 92, and a 6-byte maxp is followed by 2 pad bytes.
    std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables.size());
    std::string body;
    for (const auto &[tag, data] : tables) {
        out += tag;
        put32(out, 0);
        put32(out, offset + static_cast<std::uint32_t>(body.size()));
        put32(out, static_cast<std::uint32_t>(data.size()));
        body += data;
        body += std::string((4 - data.size() % 4) % 4, '\0');
    }
    return out + body;
}

std::string simpleGlyph(const std::vector<int> &ends, const std::string &flagsAndCoordinates) {
    std::string g;
    put16(g, static_cast<int>(ends.size()));
    for (int i = 0; i < 4; ++i)
        put16(g, 0);
    for (int e : ends)
        put16(g, e);
    put16(g, 0);
    return g + flagsAndCoordinates;
}

std::string compositeGlyph(const std::string &components) {
    std::string g;
    put16(g, -1);
    for (int i = 0; i < 4; ++i)
        put16(g, 0);
    return g + components;
}

std::string cmapTable(int platformID, int encodingID, const std::vector<std::pair<int, int>> &codes) {
    const int segments = static_cast<int>(codes.size()) + 1;
    std::string sub;
    put16(sub, 4);
    // The length covers the 14-byte header, the pad word and four arrays of two bytes per segment;
    // no glyph array follows because every idRangeOffset is 0.
    put16(sub, 16 + 8 * segments);
    put16(sub, 0);
    put16(sub, segments * 2);
    put16(sub, 0);
    put16(sub, 0);
    put16(sub, 0);
    for (const auto &[code, glyph] : codes)
        put16(sub, code);
    put16(sub, 0xFFFF);
    put16(sub, 0);
    for (const auto &[code, glyph] : codes)
        put16(sub, code);
    put16(sub, 0xFFFF);
    for (const auto &[code, glyph] : codes)
        put16(sub, (glyph - code) & 0xFFFF);
    // The extra closing segment runs from 0xFFFF to 0xFFFF, and its delta 1 wraps that code to
    // glyph 0.
    put16(sub, 1);
    for (int i = 0; i < segments; ++i)
        put16(sub, 0);
    std::string cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, platformID);
    put16(cmap, encodingID);
    put32(cmap, 12);
    return cmap + sub;
}

}  // namespace fonttest
