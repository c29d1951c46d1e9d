#pragma once

// Glyph rasterizers on TrueType data: an embedded font program, the program's dingbats font or
// an installed font standing in for a font that is not embedded.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/canvas/generic_shape.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/fonts/truetype_parser.h"
#include "platform/fonts/ttf_to_vector.h"

namespace pdf {

// Outlines of a TrueType font in thousandths of the em, built once per glyph name and replayed.
class TPDFTrueTypeGlyphs : public TPDFFontRasterizer {
public:
    // An installed font file at or above this size is not read.
    static constexpr std::uint64_t kMaxInstalledFontBytes = 104857600;

    bool DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName, double x,
                   double y) override;
    TPDFShapeCost OutlineCost(const std::string &glyphName, const TPDFMatrix &matrix, double outputWidth,
                              double outputHeight) override;

    // The work font: the installed font's name and style.
    platform::TFont &GetFont() { return font_; }
    // Parses an embedded font program (or the dingbats font).
    void LoadFromData(std::string_view data);
    void SetFont(std::shared_ptr<const TPDFTrueTypeParser> parser);
    const TPDFTrueTypeParser &Parser() const { return *parser_; }

    // The glyph index that draws the name; -1 when the glyph is to be left out.
    virtual int GlyphIndexOf(const std::string &glyphName) const = 0;

protected:
    TPDFTrueTypeGlyphs();
    // Outlines grow by this much across and half as much up and down (thousandths of the em):
    // bold asked of a face that has no bold.
    static constexpr double kSyntheticBold = 40;

    platform::TFont font_;
    std::shared_ptr<const TPDFTrueTypeParser> parser_;
    double embolden_ = 0;

private:
    std::unordered_map<std::string, std::unique_ptr<TPDFGenericShape>> glyphCache_;
};

// Glyphs looked up by PDF glyph name: "GID:" numbers, a symbolic font's codes, the name's
// Unicode, its Mac Roman code and the font's own glyph names.
class TPDFTrueTypeRasterizer2 : public TPDFTrueTypeGlyphs {
public:
    // Symbolic from bit value 4 of the FontDescriptor flags.
    void SetFlags(int flags) { Symbolic = (flags & 4) != 0; }
    // Loads the installed font the work font names; when there is none (or it is too large),
    // Arial's; when that fails too the rasterizer draws nothing. Bold asked of a family without
    // a bold face is drawn with emboldened outlines.
    void LoadInstalledFont(TInstalledFontProvider &provider);
    // The font's advance widths (thousandths of the em) of the codes whose names the font's
    // post table knows; other widths stay.
    void GetWidths(const TGlyphNames &names, TGlyphWidths &widths) const;
    // The advance (thousandths of the em) of the glyph that draws the name; 0 when none does.
    double AdvanceOf(const std::string &glyphName) const;
    int GlyphIndexOf(const std::string &glyphName) const override;

    bool Symbolic = false;
};

// Glyphs of an installed font by character: "CID:" and "GID:" names give a UTF-16 code looked up
// in the font's Unicode map (the symbol map at F000 plus the code otherwise). Stands in for the
// Japanese font HeiseiKakuGo-W5.
class TPDFSimpleTrueTypeRasterizer : public TPDFTrueTypeGlyphs {
public:
    void LoadInstalledFont(TInstalledFontProvider &provider);
    // True when the name carries a code above 0.
    bool DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName, double x,
                   double y) override;
    int GlyphIndexOf(const std::string &glyphName) const override;
};

}  // namespace pdf
