#pragma once

// Small synthetic TrueType fonts for parser and rasterizer tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fonttest {

void put16(std::string &s, int v);
void put32(std::string &s, std::uint32_t v);

// A font of the given glyph records (loca format 1), metrics and extra tables.
struct FontParts {
    std::uint32_t version = 0x00010000;
    int unitsPerEm = 1000;
    std::vector<std::string> glyphs;
    std::vector<int> advances;
    std::vector<std::pair<std::string, std::string>> extra;
};

std::string buildFont(const FontParts &p);
// A glyph record of contours ending at the given points, then the flag and coordinate bytes.
std::string simpleGlyph(const std::vector<int> &ends, const std::string &flagsAndCoordinates);
std::string compositeGlyph(const std::string &components);
// A cmap table of one format 4 subtable for the platform and encoding: each (code, glyph) pair
// is a segment of its own.
std::string cmapTable(int platformID, int encodingID, const std::vector<std::pair<int, int>> &codes);

}  // namespace fonttest
