#pragma once

#include "pdf/fonts/standard_fonts.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class TPDFStructure;
class TPDFDictionary;
class TPDFIndRef;

// The fourteen standard Type 1 fonts a writable document can add, by AddStandardFont index 0..13
// (kStandardFontCount). The font number of the width and metric tables is index + 1.
// BaseFont of an index, empty outside 0..13.
std::string_view StandardFontName(int index);

// Widths (thousandths of the font size) of the codes 24 to 255 in one of the built-in encodings
// (0 Standard, 1 MacRoman, 2 WinAnsi, 3 PDFDoc) for font numbers 1 to 12; a code without a glyph
// gets 0. Fonts 13 (Symbol) and 14 (ZapfDingbats) fill the codes 32 to 254 with their own widths.
using TStandardWidthTable = std::array<std::int32_t, 232>;
void GetStandardWidthTable(int encoding, TStandardWidthTable &widths, int fontNumber);
// Widths of the codes 32 to 254 of font 13 (Symbol) or 14 (ZapfDingbats); others leave them alone.
using TSymbolWidthTable = std::array<std::int32_t, 223>;
void LoadSymbolWidths(TSymbolWidthTable &widths, int fontNumber);

// One standard font added to a writable document: its font dictionary (an indirect object of the
// structure), its widths and metrics.
class TPDFFont {
public:
    TPDFFont(TPDFStructure &structure, std::string resourceName);
    TPDFFont(const TPDFFont &) = delete;
    TPDFFont &operator=(const TPDFFont &) = delete;

    // Builds and registers the font dictionary of BaseFont with the tables of fontNumber (1..14).
    void MakeFontObject(std::string_view baseFont, int fontNumber);

    const std::string &ResourceName() const { return resourceName_; }
    const std::string &BaseFont() const { return baseFont_; }
    // The reference to the font dictionary, nullptr before MakeFontObject.
    TPDFIndRef *FontRef() const { return fontRef_; }
    TPDFDictionary *FontDictionary() const { return fontDict_; }
    bool Registered() const { return registered_; }
    // Widths of the codes FirstChar()..LastChar().
    const std::vector<std::int32_t> &Widths() const { return widths_; }
    int FirstChar() const { return firstChar_; }
    int LastChar() const { return lastChar_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    // Bounding box in thousandths: left, top, right, bottom.
    const std::array<std::int32_t, 4> &BBox() const { return bbox_; }

private:
    TPDFStructure &structure_;
    std::string resourceName_;
    std::string baseFont_;
    TPDFIndRef *fontRef_ = nullptr;
    bool registered_ = false;
    std::vector<std::int32_t> widths_;
    int firstChar_ = 0;
    int lastChar_ = 0;
    int ascent_ = 0;
    int descent_ = 0;
    std::array<std::int32_t, 4> bbox_{};
    TPDFDictionary *fontDict_ = nullptr;
};

}  // namespace pdf
