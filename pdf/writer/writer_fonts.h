#pragma once

// The writer's font resources: the fourteen standard fonts, TrueType fonts for one-byte
// (Windows-1252) text and TrueType composite fonts for Unicode text, one per face, style and kind,
// with the characters the pages used and the objects each writes at the end of the document.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/font_data.h"
#include "pdf/writer/font_document.h"
#include "pdf/writer/ttf_data.h"

namespace pdfwriter {

enum : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TPDFWriterFont {
public:
    int ObjectNumber = -1;
    std::string FaceName;
    std::uint8_t Style = 0;
    bool Unicode = false;
    bool Standard = false;
    std::string ResourceName;
    std::uint8_t StandardIndex = 0;
    std::array<int, 256> Widths{};
    int Ascent = 0, Descent = 0;
    bool Embed = true;
    platform::TFontMetrics OutlineMetrics;
    std::array<bool, 256> UsedCodes{};
    std::uint8_t FirstUsedCode = 255, LastUsedCode = 0;
    bool Used = false;
    std::unique_ptr<TTTFData> TrueTypeData;
    // Wingdings, or any face whose Windows map is the (3,0) symbol map.
    bool Symbolic = false;
    bool FixedPitch = false;
    // The empty-glyph font of invisible text layers (glyphless_font.h).
    bool Glyphless = false;

    // Measures a new TrueType font of the installed face (the style's bold and italic bits).
    void FillMetrics();
    void MarkUsedChars(const std::string &text);
    void MarkUsedChar(std::uint8_t code);
    int GetAscent() const;
    // The advance of a one-byte code in thousandths of the size (standard or TrueType widths).
    int GetCodeWidth(std::uint8_t code) const;
    // Writes the font's objects when a page used it.
    void Save(TPDFFontDocument &document);
    // The PostScript name: blanks as "#20", then "#20Bold" and "#20Italic".
    std::string BaseName() const;

private:
    void SaveStandard(TPDFFontDocument &document);
    void SaveTrueType(TPDFFontDocument &document);
    void SaveUnicode(TPDFFontDocument &document);
    int SaveFontFile(TPDFFontDocument &document, const std::string &program);
    int SaveDescriptor(TPDFFontDocument &document, int fontFile);

    std::shared_ptr<const platform::TFontData> data_;
};

class TPDFFonts {
public:
    explicit TPDFFonts(TPDFFontDocument &document) : document_(document) {}

    // The font for the face, style and text kind; created on the first request.
    TPDFWriterFont &GetFontByInfo(const std::string &name, std::uint8_t style, bool unicode);
    // The glyphless font of text layers, one per document, made on the first request.
    TPDFWriterFont &GlyphlessFont();
    void Clear() { fonts_.clear(); }
    int GetCount() const { return static_cast<int>(fonts_.size()); }
    TPDFWriterFont &GetFont(int index) { return *fonts_[static_cast<std::size_t>(index)]; }

private:
    TPDFWriterFont *FindTrueType(const std::string &name, std::uint8_t style, bool unicode);

    TPDFFontDocument &document_;
    std::vector<std::unique_ptr<TPDFWriterFont>> fonts_;
};

// The base font name and ascent of the standard fonts 0..13.
const char *StandardFontName(int index);
int StandardFontAscent(int index);
// The advance of a Windows-1252 code in a standard font, thousandths of the size.
int StandardFontWidth(int index, std::uint8_t code);

}  // namespace pdfwriter
