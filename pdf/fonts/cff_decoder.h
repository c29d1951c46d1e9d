#pragma once

// The glyph source for embedded CFF (FontFile3) font programs, plain or CID-keyed, also when
// wrapped in an OpenType font.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/charstring_font.h"

namespace pdf {

class TPDFCFFDecoder : public TPDFCharStringFont {
public:
    TPDFCFFDecoder();
    ~TPDFCFFDecoder() override;

    int CharStringType() const override { return 2; }
    bool TranslateGlyph(const std::string &name) override { return TranslateType2Glyph(name); }
    // Also sets the current font dict of a CID-keyed font.
    bool GetCharString(const std::string &name, std::string &data) override;

    // Reads a CFF font (also one wrapped in an OpenType font); false when nothing could be read.
    bool LoadCFF(std::string_view data);
    bool TranslateType2Glyph(const std::string &name);
    bool GetLocalSubr(int index, std::string_view &data) const;
    bool GetGlobalSubr(int index, std::string_view &data) const;
    bool IsCIDFont() const { return isCIDFont_; }

protected:
    TPDFMatrix GlyphMatrix(const std::string &name) const override;

private:
    struct Type2State;

    bool LoadCFFTables(std::string_view cff);
    void TranslateType2CharString(std::string_view code, Type2State &state, int depth);
    void TranslateType2Accent(Type2State &state, int depth);

    // Local subroutines of the font, of each font dict of a CID-keyed font, and the global ones.
    std::vector<std::string> subrs_;
    std::vector<std::string> globalSubrs_;
    std::vector<std::vector<std::string>> fdSubrs_;
    std::vector<std::int32_t> fdSelect_;
    std::vector<TPDFMatrix> fdMatrix_;  // font matrix (as fontMatrix_) per font dict of a CID-keyed font
    int currentFD_ = -1;
    bool isCIDFont_ = false;
};

}  // namespace pdf
