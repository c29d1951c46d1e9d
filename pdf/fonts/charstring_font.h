#pragma once

// What the Type 1 and the CFF decoders share: a glyph table of charstrings by name, the encoding
// the program brings, and the outlines drawn (and cached) from the command lists that each
// decoder translates its charstrings into.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/canvas/generic_shape.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/fonts/glyph_commands.h"
#include "pdf/fonts/glyph_names.h"

namespace pdf {

class TPDFCharStringFont : public TPDFFontRasterizer {
public:
    // Nesting bound for callsubr, callgsubr and seac: the Type 2 charstring limit.
    static constexpr int kMaxSubrDepth = 10;
    // Operators one glyph may execute; bounds subroutines that call each other many times.
    static constexpr int kMaxGlyphOperators = 200000;
    // Below that, a glyph runs at most a base plus a number of operators per byte of its own
    // charstring: subroutines shared by many glyphs repeat some work, but never thousands of
    // times over, so a small font cannot make one glyph cost as much as a large one.
    static constexpr int kGlyphOperatorBase = 10000;
    static constexpr int kGlyphOperatorsPerByte = 64;
    static int GlyphOperatorBudget(std::size_t charStringBytes) {
        return static_cast<int>(std::min<std::size_t>(
            kMaxGlyphOperators, kGlyphOperatorBase + kGlyphOperatorsPerByte * std::min<std::size_t>(charStringBytes, kMaxGlyphOperators)));
    }

    TPDFCharStringFont();
    ~TPDFCharStringFont() override;

    bool DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName, double x,
                   double y) override;
    TPDFShapeCost OutlineCost(const std::string &glyphName, const TPDFMatrix &matrix, double outputWidth,
                              double outputHeight) override;

    // 1 for Type 1 charstrings, 2 for the Type 2 charstrings of a CFF program.
    virtual int CharStringType() const = 0;
    // The stored charstring of a glyph name (empty when none).
    virtual bool GetCharString(const std::string &name, std::string &data);
    // Translates the glyph's charstring into Commands, uncached; false when it has none.
    virtual bool TranslateGlyph(const std::string &name) = 0;
    // Fills Commands with the glyph's command list (cached by name).
    bool PrepareGlyph(const std::string &name);

    void SetEncoding(const TGlyphNames &names) { encoding_ = names; }
    const TGlyphNames &GetEncoding() const { return encoding_; }
    // The font matrix as glyph outlines are drawn through it (in thousandths of the em).
    const TPDFMatrix &FontMatrix() const { return fontMatrix_; }
    const TGlyphCommandList &Commands() const { return commands_; }
    const std::vector<std::string> &CharStringNames() const { return charStringNames_; }

protected:
    // The matrix the glyph is drawn through: the font matrix unless the program gives the glyph
    // one of its own.
    virtual TPDFMatrix GlyphMatrix(const std::string &name) const;
    // A glyph whose charstring the font keeps.
    void AddGlyph(std::string name, std::string charString);
    // A glyph whose charstring lies in data the decoder holds for as long as it lives; byName:
    // found by its name (GetCharString).
    void AddGlyphView(std::string name, std::string_view charString, bool byName = true);
    void ReserveGlyphs(std::size_t count);
    void ClearGlyphs();

    TGlyphNames encoding_;
    // The FontMatrix in thousandths of the em: glyph units to thousandths of text space.
    TPDFMatrix fontMatrix_;
    TGlyphCommandList commands_;
    std::vector<std::string> charStringNames_;
    std::vector<std::string_view> charStrings_;
    std::deque<std::string> keptCharStrings_;  // those of AddGlyph; a deque never moves them
    std::unordered_map<std::string, std::size_t> glyphIndex_;

private:
    struct CachedShape {
        TPDFGenericShape shape;
        bool complete = false;
        TPDFMatrix matrix;
    };

    std::unordered_map<std::string, TGlyphCommandList> commandCache_;
    std::unordered_map<std::string, std::unique_ptr<CachedShape>> shapeCache_;
};

}  // namespace pdf
