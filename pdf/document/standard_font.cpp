/*
 * Supplies names, widths and metrics of the fourteen standard Type 1 fonts and builds a writable
 * document's font dictionary for one of them. Width tables start at code 24, so entry code − 24
 * holds a code's width. Symbol and ZapfDingbats copy their own tables from code 32. The others map
 * each glyph through its per-encoding code in the glyph-name table. MakeFontObject fills TPDFFont
 * from these tables and registers the dictionary as an indirect object.
 */
#include "pdf/document/standard_font.h"

#include "pdf/document/register_object.h"
#include "pdf/fonts/standard_font_data.h"
#include "pdf/objects/structure.h"

namespace pdf {

namespace {

constexpr std::string_view kBaseFonts[kStandardFontCount] = {
    "Courier",     "Courier-Bold",  "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats",
};

constexpr int kFirstLatin = 24;
constexpr int kFirstSymbol = 32;
// Font numbers (index + 1) of Symbol and ZapfDingbats.
constexpr int kSymbolFont = 13;
constexpr int kDingbatsFont = 14;

const std::int16_t *symbolWidths(int fontNumber) {
    if (fontNumber == kSymbolFont)
        return fontdata::kSymbolCodeWidths;
    if (fontNumber == kDingbatsFont)
        return fontdata::kDingbatsCodeWidths;
    return nullptr;
}

}  // namespace

std::string_view StandardFontName(int index) {
    return index >= 0 && index < kStandardFontCount ? kBaseFonts[index] : std::string_view();
}

void GetStandardWidthTable(int encoding, TStandardWidthTable &widths, int fontNumber) {
    widths.fill(0);
    if (const std::int16_t *own = symbolWidths(fontNumber)) {
        // Encoding is ignored here: code 32 lands in entry 8 and code 254 in entry 230, leaving
        // the entries of 24..31 and 255 at 0.
        for (int code = kFirstSymbol; code <= 254; ++code)
            widths[code - kFirstLatin] = own[code - kFirstSymbol];
        return;
    }
    // Any other font number or encoding leaves the table all zero.
    if (fontNumber < 1 || fontNumber > 12 || encoding < 0 || encoding > 3)
        return;
    const std::int16_t *fontWidths = fontdata::kStandardFontWidths[fontNumber - 1];
    for (int i = 0; i < 229; ++i) {
        const int code = fontdata::kStandardGlyphNames[i].codes[encoding];
        // Codes outside 24..255 have no entry and are skipped.
        if (code >= kFirstLatin && code <= 255)
            widths[code - kFirstLatin] = fontWidths[i];
    }
    // The no-break space of WinAnsi and MacRoman has the space's width but no own glyph name entry.
    const int space = widths[32 - kFirstLatin];
    if (encoding == 2)
        widths[160 - kFirstLatin] = space;
    else if (encoding == 1)
        widths[202 - kFirstLatin] = space;
}

void LoadSymbolWidths(TSymbolWidthTable &widths, int fontNumber) {
    if (const std::int16_t *own = symbolWidths(fontNumber))
        for (std::size_t i = 0; i < widths.size(); ++i)
            widths[i] = own[i];
}

TPDFFont::TPDFFont(TPDFStructure &structure, std::string resourceName)
    : structure_(structure), resourceName_(std::move(resourceName)) {}

void TPDFFont::MakeFontObject(std::string_view baseFont, int fontNumber) {
    baseFont_ = std::string(baseFont);
    fontDict_ = structure_.NewDictionary();
    fontDict_->SetValue("Type", structure_.NewName("Font"));
    fontDict_->SetValue("Subtype", structure_.NewName("Type1"));
    fontDict_->SetValue("BaseFont", structure_.NewName(baseFont));
    // Symbol fonts get no Encoding entry and widths for 32..254; the others are set to
    // WinAnsiEncoding and take the WinAnsi (2) widths for 24..255.
    if (symbolWidths(fontNumber)) {
        TSymbolWidthTable table{};
        LoadSymbolWidths(table, fontNumber);
        firstChar_ = kFirstSymbol;
        lastChar_ = 254;
        widths_.assign(table.begin(), table.end());
    } else {
        fontDict_->SetValue("Encoding", structure_.NewName("WinAnsiEncoding"));
        TStandardWidthTable table{};
        GetStandardWidthTable(2, table, fontNumber);
        firstChar_ = kFirstLatin;
        lastChar_ = 255;
        widths_.assign(table.begin(), table.end());
    }
    // Outside 1..14 the bounding box, ascent and descent stay 0.
    if (fontNumber >= 1 && fontNumber <= kStandardFontCount) {
        const TStandardFontMetrics &m = StandardFontMetrics[fontNumber - 1];
        bbox_ = {m.llx, m.ury, m.urx, m.lly};  // left, top, right, bottom
        ascent_ = m.Ascent;
        descent_ = m.Descent;
    }
    fontRef_ = RegisterIndirectObject(structure_, fontDict_);
    registered_ = true;
}

}  // namespace pdf
