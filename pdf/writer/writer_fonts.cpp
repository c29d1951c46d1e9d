/*
 * Keeps the writer's list of fonts and writes each used one as PDF objects. GetFontByInfo resolves
 * a face name to one of the fourteen standard fonts, an emulated standard font, or an installed
 * TrueType face measured by FillMetrics, reusing an entry of the same face, style and kind. Pages
 * mark the one-byte codes they draw, so one-byte TrueType fonts know their code range and subset.
 * Save, called at the end, gives the font its object number and picks the glyphless, standard,
 * Unicode composite or one-byte TrueType writer, which allocate further numbers for font program,
 * descriptor, descendant font and ToUnicode map.
 */
#include "pdf/writer/writer_fonts.h"

#include <algorithm>
#include <cmath>

#include "pdf/document/standard_font.h"
#include "pdf/filters/flate.h"
#include "platform/exceptions.h"
#include "platform/fonts/font_queries.h"
#include "platform/fonts/installed_fonts.h"
#include "platform/fonts/sfnt.h"
#include "pdf/writer/ansi_font_subset.h"
#include "pdf/writer/glyphless_font.h"
#include "pdf/writer/text_layer.h"
#include "pdf/writer/pdf_misc.h"

namespace pdfwriter {

namespace {

// Ends every dictionary line written below.
constexpr const char *kCRLF = "\r\n";

struct TStandardFont {
    const char *name;
    int ascent;
    int widthTable;  // the font number of the engine's standard width tables
};

// Indexed by StandardIndex; each styled family holds its four fonts in StyleOffset's order (plain,
// bold, italic, bold italic), so Helvetica is 0..3, Times 4..7 and Courier 8..11.
constexpr TStandardFont kStandardFonts[14] = {
    {"Helvetica", 728, 5},         {"Helvetica-Bold", 728, 6},    {"Helvetica-Oblique", 728, 8},
    {"Helvetica-BoldOblique", 728, 7}, {"Times-Roman", 613, 9},   {"Times-Bold", 633, 10},
    {"Times-Italic", 613, 11},     {"Times-BoldItalic", 633, 12}, {"Courier", 693, 1},
    {"Courier-Bold", 677, 2},      {"Courier-Oblique", 694, 4},   {"Courier-BoldOblique", 677, 3},
    {"Symbol", 1000, 13},          {"ZapfDingbats", 1000, 14},
};

// The families that are standard fonts and the first index of their four styles.
struct TStandardFamily {
    const char *name;
    int base;
    // A family that is not styled has one font, so the requested style is ignored for it.
    bool styled;
};
// For example TIMES with bold gives index 4 + 1 = 5, Times-Bold, resource name "F5".
constexpr TStandardFamily kStandardFamilies[] = {
    {"HELVETICA", 0, true}, {"TIMES", 4, true}, {"COURIER", 8, true}, {"SYMBOL", 12, false}, {"ZAPFDINGBATS", 13, false},
};
// The TrueType families that EmulateStandardFont answers with a standard font.
constexpr const char *kEmulated[][2] = {{"ARIAL", "Helvetica"}, {"TIMES NEW ROMAN", "Times"}, {"COURIER NEW", "Courier"}};

// Only ASCII letters are raised; bytes above 127 are compared as written.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return s;
}

// Bits other than bold and italic do not change the offset.
int StyleOffset(std::uint8_t style) {
    const bool bold = style & fsBold, italic = style & fsItalic;
    return bold && italic ? 3 : bold ? 1 : italic ? 2 : 0;
}

}  // namespace

// Indices outside 0..13 give an empty name and an ascent of 0.
const char *StandardFontName(int index) { return index >= 0 && index < 14 ? kStandardFonts[index].name : ""; }
int StandardFontAscent(int index) { return index >= 0 && index < 14 ? kStandardFonts[index].ascent : 0; }

// Codes below 24 have no entry and measure 0; the table starts at code 24, so 'A' (65) reads entry
// 41.
int StandardFontWidth(int index, std::uint8_t code) {
    if (index < 0 || index >= 14 || code < 24)
        return 0;
    pdf::TStandardWidthTable widths;
    pdf::GetStandardWidthTable(2, widths, kStandardFonts[index].widthTable);  // WinAnsiEncoding
    return widths[code - 24u];
}

// Raises a font error when the face is not installed; called by GetFontByInfo before the font
// joins the list, so a failure leaves the list unchanged.
void TPDFWriterFont::FillMetrics() {
    data_ = platform::TFontData::Installed(FaceName, Style & fsBold, Style & fsItalic);
    if (!data_)
        RaiseFontError(1);
    // A failed read leaves the outline metrics zero, as the system's call does.
    platform::ReadFontMetrics(*data_, OutlineMetrics);
    Ascent = OutlineMetrics.Ascent;
    Descent = OutlineMetrics.Descent;
    FixedPitch = OutlineMetrics.FixedPitch;
    platform::sfnt::TCmapFormat4 cmap;
    if (const auto table = data_->Table("cmap"))
        platform::sfnt::ReadCmapFormat4(*table, cmap);
    // A font already marked symbolic by its name stays so even when its map is not the symbol map.
    Symbolic = Symbolic || cmap.Symbol();
    // Unicode fonts keep the face data in TTTFData and skip the one-byte width table; their widths
    // come from GetWidthsArray when saved.
    if (Unicode) {
        TrueTypeData = std::make_unique<TTTFData>(data_, Embed);
        return;
    }
    // Offset 34 of hhea holds the count of full horizontal metrics; a missing hhea passes 0.
    const auto hhea = data_->Table("hhea");
    const platform::sfnt::THorizontalMetrics metrics{data_->Table("hmtx").value_or(std::string_view()),
                                                     hhea ? platform::sfnt::U16Or0(*hhea, 34) : 0u};
    // Every code by its own glyph, also in a fixed-pitch font: code 0's glyph may be wider than
    // the letters (IPAGothic's is full width, its Latin letters half).
    for (unsigned code = 0; code < 256; ++code) {
        // A symbol font's map holds the one-byte codes at U+F000 and up.
        const std::uint32_t key = cmap.Symbol() ? 0xF000 + code : AnsiToUnicode(static_cast<std::uint8_t>(code));
        // Example: an advance of 1229 units in a 2048-unit font gives lround(600.1) = 600; a zero
        // UnitsPerEm leaves every width 0.
        const unsigned glyph = cmap.Glyph(key);
        // The system measures one-byte fonts in whole units of the 1000-unit font, rounded.
        Widths[code] = OutlineMetrics.UnitsPerEm
                           ? static_cast<int>(std::lround(metrics.Advance(glyph) * 1000.0 / OutlineMetrics.UnitsPerEm))
                           : 0;
    }
}

// Standard and Unicode fonts track no codes. Because FirstUsedCode starts at 255 and LastUsedCode
// at 0, the first mark sets both; with no mark the range stays empty and SaveTrueType writes no
// widths.
void TPDFWriterFont::MarkUsedChar(std::uint8_t code) {
    if (Standard || Unicode)
        return;
    UsedCodes[code] = true;
    FirstUsedCode = std::min(FirstUsedCode, code);
    LastUsedCode = std::max(LastUsedCode, code);
}

void TPDFWriterFont::MarkUsedChars(const std::string &text) {
    for (const char c : text)
        MarkUsedChar(static_cast<std::uint8_t>(c));
}

// Standard fonts answer from the fixed tables; others from what FillMetrics measured.
int TPDFWriterFont::GetAscent() const { return Standard ? StandardFontAscent(StandardIndex) : Ascent; }

int TPDFWriterFont::GetCodeWidth(std::uint8_t code) const {
    return Standard ? StandardFontWidth(StandardIndex, code) : Widths[code];
}

// For example "Times New Roman" in bold becomes "Times#20New#20Roman#20Bold".
std::string TPDFWriterFont::BaseName() const {
    std::string name;
    for (const char c : FaceName)
        name += c == ' ' ? std::string("#20") : std::string(1, c);
    if (Style & fsBold)
        name += "#20Bold";
    if (Style & fsItalic)
        name += "#20Italic";
    return name;
}

// An object number already set (1 or more) is kept; only one below 1 gets a new one. Glyphless is
// tested first because the glyphless font is also flagged Unicode.
void TPDFWriterFont::Save(TPDFFontDocument &document) {
    if (!Used)
        return;
    if (ObjectNumber < 1)
        ObjectNumber = document.AllocObjectNumber();
    if (Glyphless)
        SaveGlyphlessFont(document, ObjectNumber);
    else if (Standard)
        SaveStandard(document);
    else if (Unicode)
        SaveUnicode(document);
    else
        SaveTrueType(document);
}

void TPDFWriterFont::SaveStandard(TPDFFontDocument &document) {
    std::string lines = "/Type /Font\r\n/Subtype /Type1\r\n/BaseFont /" + std::string(StandardFontName(StandardIndex)) + kCRLF;
    // Symbol and ZapfDingbats (12 and 13) use their built-in encodings and get no Encoding entry.
    if (StandardIndex <= 11)
        lines += "/Encoding /WinAnsiEncoding\r\n";
    lines += "/FirstChar 32\r\n/LastChar 255\r\n";
    document.WriteObject(ObjectNumber, lines);
}

// Returns 0 for an empty program, which SaveDescriptor reads as no FontFile2; Length1 holds the
// uncompressed size.
int TPDFWriterFont::SaveFontFile(TPDFFontDocument &document, const std::string &program) {
    if (program.empty())
        return 0;
    const std::string compressed = pdf::FlateCompressText(program, 3);
    const int number = document.AllocObjectNumber();
    document.WriteStreamObject(number,
                               "/Filter /FlateDecode /Length " + std::to_string(compressed.size()) + " /Length1 " +
                                   std::to_string(program.size()) + kCRLF,
                               compressed);
    return number;
}

// The descriptor is allocated after the font file, so it can refer to the file's number.
int TPDFWriterFont::SaveDescriptor(TPDFFontDocument &document, int fontFile) {
    const auto &m = OutlineMetrics;
    std::string lines = "/Type /FontDescriptor\r\n";
    lines += "/Ascent " + std::to_string(m.OutlineAscent) + kCRLF;
    lines += "/CapHeight 666\r\n";
    lines += "/Descent " + std::to_string(m.OutlineDescent) + kCRLF;
    // Symbolic fonts (flag 4) take their codes through the font's own map; the others are
    // nonsymbolic (flag 32) with the standard Latin character set.
    lines += std::string("/Flags ") + (Symbolic ? "4" : "32") + kCRLF;
    lines += "/FontBBox [" + std::to_string(m.FontBox[0]) + " " + std::to_string(m.FontBox[1]) + " " +
             std::to_string(m.FontBox[2]) + " " + std::to_string(m.FontBox[3]) + "]" + kCRLF;
    lines += "/FontName /" + BaseName() + kCRLF;
    lines += "/ItalicAngle " + FormatPDFFloat(m.ItalicAngle) + kCRLF;
    lines += "/StemV 87\r\n";
    if (fontFile > 0)
        lines += "/FontFile2 " + std::to_string(fontFile) + " 0 R" + kCRLF;
    const int number = document.AllocObjectNumber();
    document.WriteObject(number, lines);
    return number;
}

void TPDFWriterFont::SaveTrueType(TPDFFontDocument &document) {
    int fontFile = 0;
    // The subset receives the Unicode values of the used codes, sorted; no font file is written
    // when no code was used.
    if (Embed) {
        std::vector<std::uint16_t> codes;
        for (unsigned c = FirstUsedCode; c <= LastUsedCode; ++c)
            if (UsedCodes[c])
                codes.push_back(AnsiToUnicode(static_cast<std::uint8_t>(c)));
        std::sort(codes.begin(), codes.end());
        if (!codes.empty())
            fontFile = SaveFontFile(document, MakeAnsiFontSubset(FaceName, Style, std::move(codes)));
    }
    const int descriptor = SaveDescriptor(document, fontFile);
    std::string widths;
    // Unused codes inside the range get width 0; a line break follows each code divisible by 16,
    // so 32..40 breaks only after 32.
    for (unsigned c = FirstUsedCode; c <= LastUsedCode; ++c) {
        widths += UsedCodes[c] ? std::to_string(Widths[c]) + " " : std::string("0 ");
        if (c % 16 == 0)
            widths += kCRLF;
    }
    std::string lines = "/Type /Font\r\n/Subtype /TrueType\r\n/BaseFont /" + BaseName() + kCRLF;
    lines += "/FirstChar " + std::to_string(FirstUsedCode) + kCRLF;
    lines += "/LastChar " + std::to_string(LastUsedCode) + kCRLF;
    // Symbolic fonts get no Encoding, leaving their codes to the font's own map as flag 4 in the
    // descriptor says.
    if (!Symbolic)
        lines += "/Encoding /WinAnsiEncoding\r\n";
    lines += "/FontDescriptor " + std::to_string(descriptor) + " 0 R" + kCRLF;
    lines += "/Widths [" + widths + "]" + kCRLF;
    document.WriteObject(ObjectNumber, lines);
}

// Writes, in order, the font file, the descriptor, the CIDFontType2 descendant, the ToUnicode
// stream and finally the Type0 font at ObjectNumber; TrueTypeData must have been set by
// FillMetrics.
void TPDFWriterFont::SaveUnicode(TPDFFontDocument &document) {
    const int fontFile = Embed ? SaveFontFile(document, TrueTypeData->SaveSubsetToStream()) : 0;
    const int descriptor = SaveDescriptor(document, fontFile);
    const int descendant = document.AllocObjectNumber();
    std::string lines = "/Type /Font\r\n/BaseFont /" + BaseName() + kCRLF;
    lines += "/Subtype /CIDFontType2\r\n";
    lines += "/CIDSystemInfo <</Ordering(Identity)/Registry(Adobe)/Supplement 0>>\r\n";
    lines += "/DW 1000\r\n";
    lines += "/W" + TrueTypeData->GetWidthsArray() + kCRLF;
    lines += "/FontDescriptor " + std::to_string(descriptor) + " 0 R" + kCRLF;
    document.WriteObject(descendant, lines);
    const int toUnicode = document.AllocObjectNumber();
    const std::string map = pdf::FlateCompressText(TrueTypeData->WriteToUnicodeCMap(ResourceName), 2);
    document.WriteStreamObject(toUnicode, "/Filter /FlateDecode /Length " + std::to_string(map.size()) + kCRLF, map);
    lines = "/Type /Font\r\n/Subtype /Type0\r\n/BaseFont /" + BaseName() + kCRLF;
    lines += "/Encoding /Identity-H\r\n";
    lines += "/DescendantFonts [" + std::to_string(descendant) + " 0 R]" + kCRLF;
    lines += "/ToUnicode " + std::to_string(toUnicode) + " 0 R" + kCRLF;
    document.WriteObject(ObjectNumber, lines);
}

// Face names match without regard to ASCII case, style and kind must match exactly, and standard
// fonts are never returned.
TPDFWriterFont *TPDFFonts::FindTrueType(const std::string &name, std::uint8_t style, bool unicode) {
    const std::string upper = Upper(name);
    for (const auto &font : fonts_)
        if (!font->Standard && Upper(font->FaceName) == upper && font->Style == style && font->Unicode == unicode)
            return font.get();
    return nullptr;
}

// At most one glyphless font is kept in the list; Clear removes it with the rest.
TPDFWriterFont &TPDFFonts::GlyphlessFont() {
    for (const auto &font : fonts_)
        if (font->Glyphless)
            return *font;
    auto font = std::make_unique<TPDFWriterFont>();
    font->Glyphless = true;
    font->Unicode = true;
    font->ResourceName = kTextLayerFontName;
    fonts_.push_back(std::move(font));
    return *fonts_.back();
}

// Order of lookup: for one-byte text a standard family name (created on first use), then, if the
// document asks, the standard font that stands in for Arial, Times New Roman or Courier New; then
// an existing TrueType entry; then the installed faces. When the face is missing, one-byte text
// falls back to Helvetica, Unicode text to Arial and then any other installed family, else a font
// error is raised.
TPDFWriterFont &TPDFFonts::GetFontByInfo(const std::string &name, std::uint8_t style, bool unicode) {
    const std::string upper = Upper(name);
    style &= fsBold | fsItalic;
    if (!unicode) {
        for (const auto &family : kStandardFamilies) {
            if (upper != family.name)
                continue;
            const int index = family.base + (family.styled ? StyleOffset(style) : 0);
            for (const auto &font : fonts_)
                if (font->Standard && font->StandardIndex == index)
                    return *font;
            auto font = std::make_unique<TPDFWriterFont>();
            font->Standard = true;
            font->StandardIndex = static_cast<std::uint8_t>(index);
            font->FaceName = StandardFontName(index);
            font->ResourceName = "F" + std::to_string(index);
            fonts_.push_back(std::move(font));
            return *fonts_.back();
        }
        // The recursion passes the standard family name, so it ends in the loop above: Arial bold
        // becomes Helvetica-Bold, index 1.
        if (document_.EmulateStandardFont())
            for (const auto &emulated : kEmulated)
                if (upper == emulated[0])
                    return GetFontByInfo(emulated[1], style, false);
    }
    if (TPDFWriterFont *found = FindTrueType(name, style, unicode))
        return *found;
    std::string face = name;
    std::uint8_t foundStyle = style;
    // FindFontStyle may rewrite face and foundStyle to what the system has installed.
    if (!platform::FindFontStyle(face, foundStyle)) {
        if (!unicode)
            return GetFontByInfo("Helvetica", style, false);
        if (upper != "ARIAL")
            return GetFontByInfo("Arial", style, true);
        // Without an Arial stand-in any TrueType family serves Unicode text.
        for (const auto &family : platform::InstalledTrueTypeFamilies())
            if (Upper(family) != "ARIAL" && platform::FindFontStyle(face = family, foundStyle = style))
                return GetFontByInfo(face, foundStyle, true);
        RaiseFontError(1);
    }
    // The family as the system spells it (a Windows name reaches its installed stand-in): the
    // font may already be in the list under that name.
    if (TPDFWriterFont *found = FindTrueType(face, foundStyle, unicode))
        return *found;
    auto font = std::make_unique<TPDFWriterFont>();
    font->Unicode = unicode;
    font->FaceName = face;
    font->Style = foundStyle;
    font->Symbolic = Upper(face) == "WINGDINGS";
    // Embedding is decided by the name as requested, not by the system's spelling of it.
    font->Embed = !document_.IsNonEmbeddedFont(upper);
    font->FillMetrics();
    fonts_.push_back(std::move(font));
    // The count includes the font just added, so the first TrueType font is TT1 and the second
    // TT2.
    const auto trueType = std::count_if(fonts_.begin(), fonts_.end(), [](const auto &f) { return !f->Standard && !f->Glyphless; });
    fonts_.back()->ResourceName = "TT" + std::to_string(trueType);
    return *fonts_.back();
}

}  // namespace pdfwriter
