#pragma once

// The glyph source for embedded Type 1 (FontFile) and CFF (FontFile3) font programs.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/canvas/generic_shape.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/fonts/glyph_commands.h"
#include "pdf/fonts/glyph_names.h"

namespace pdf {

class TPDFType1Decoder : public TPDFFontRasterizer {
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

    TPDFType1Decoder();
    ~TPDFType1Decoder() override;

    bool DrawGlyph(TPDFGenericCanvas *canvas, const TPDFMatrix &matrix, const std::string &glyphName, double x,
                   double y) override;
    double GetGlyphScale() override { return glyphScale_; }
    std::size_t OutlineSize(const std::string &glyphName) const override;

    // Type 1 programs.
    // Splits an embedded font program into its clear-text, eexec and trailer parts by the stream's
    // Length1, Length2 and Length3; true only when the three parts have exactly those lengths.
    bool LoadFontFile(std::string_view data, std::int64_t length1, std::int64_t length2, std::int64_t length3);
    // Reads the clear-text part: the font matrix, bounding box and encoding.
    bool LoadType1Program();
    // Decrypts the eexec part and reads lenIV, the Subrs and the CharStrings.
    bool LoadPrivatePart();
    void SetEncoding(const TGlyphNames &names) { encoding_ = names; }
    // The font matrix as glyph outlines are drawn through it (in thousandths of the em).
    const TPDFMatrix &FontMatrix() const { return fontMatrix_; }
    // The stored charstring of a glyph name (empty when none); sets CurrentFD for CID-keyed fonts.
    bool GetCharString(const std::string &name, std::string &data);
    // The decrypted Type 1 subroutine with that number, empty when none.
    bool GetSubr(int number, std::string &data) const;
    // Fills Commands with the glyph's command list (cached by name).
    bool PrepareGlyph(const std::string &name);
    bool TranslateType1Glyph(const std::string &name);

    // CFF programs.
    // Reads a CFF font (also one wrapped in an OpenType font); false when nothing could be read.
    bool LoadCFF(std::string_view data);
    bool TranslateType2Glyph(const std::string &name);
    bool GetLocalSubr(int index, std::string_view &data) const;
    bool GetGlobalSubr(int index, std::string_view &data) const;

    const TGlyphCommandList &Commands() const { return commands_; }
    const std::vector<std::string> &CharStringNames() const { return charStringNames_; }
    const TGlyphNames &GetEncoding() const { return encoding_; }
    int CharStringType() const { return charStringType_; }
    bool IsCIDFont() const { return isCIDFont_; }
    int LenIV() const { return lenIV_; }
    const std::array<double, 4> &FontBBox() const { return fontBBox_; }
    const std::string &ClearText() const { return clearText_; }
    const std::string &EncryptedText() const { return encryptedText_; }

private:
    struct Type1State;
    struct Type2State;
    struct CachedShape {
        TPDFGenericShape shape;
        bool complete = false;
        TPDFMatrix matrix;  // font matrix of the glyph's font dict
    };

    void AddGlyph(std::string name, std::string charString);
    std::string DecryptCharString(std::string_view data) const;
    void TranslateType1CharString(std::string_view code, Type1State &state, int depth);
    void TranslateType1Seac(Type1State &state, int depth);
    void RunOtherSubr(Type1State &state);
    void TranslateType2CharString(std::string_view code, Type2State &state, int depth);
    void TranslateType2Accent(Type2State &state, int depth);
    bool LoadCFFTables(std::string_view cff);

    TGlyphNames encoding_;
    double glyphScale_ = 1.0;
    // The FontMatrix in thousandths of the em: glyph units to thousandths of text space.
    TPDFMatrix fontMatrix_;

    // Type 1: decrypted subroutines by their written number. CFF: local subroutines of the font.
    std::vector<std::string> subrs_;
    std::vector<std::string> globalSubrs_;
    std::vector<std::vector<std::string>> fdSubrs_;
    std::vector<std::int32_t> fdSelect_;
    std::vector<TPDFMatrix> fdMatrix_;  // font matrix (as fontMatrix_) per font dict of a CID-keyed font
    std::string clearText_, encryptedText_, trailerText_;
    TGlyphCommandList commands_;
    std::vector<std::string> charStringNames_;
    std::vector<std::string> charStrings_;
    std::unordered_map<std::string, std::size_t> glyphIndex_;
    int currentFD_ = -1;
    int charStringType_ = 1;
    std::array<double, 4> fontBBox_{};
    std::unordered_map<std::string, TGlyphCommandList> commandCache_;
    bool isCIDFont_ = false;
    int lenIV_ = 4;
    std::unordered_map<std::string, std::unique_ptr<CachedShape>> shapeCache_;
};

}  // namespace pdf
