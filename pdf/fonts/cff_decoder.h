#pragma once

// The glyph source for embedded CFF (FontFile3) font programs, plain or CID-keyed, also when
// wrapped in an OpenType font.

#include <cstdint>
#include <memory>
#include <optional>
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
    // The data are copied, unless owner keeps them alive for the decoder: then its charstrings
    // are read where they lie (a large installed face is never copied).
    bool LoadCFF(std::string_view data, std::shared_ptr<const void> owner = nullptr);
    bool TranslateType2Glyph(const std::string &name);
    bool GetLocalSubr(int index, std::string_view &data) const;
    bool GetGlobalSubr(int index, std::string_view &data) const;
    bool IsCIDFont() const { return isCIDFont_; }

protected:
    TPDFMatrix GlyphMatrix(const std::string &name) const override;

private:
    struct Type2State;

    bool LoadCFFTables(std::string_view cff);
    // The glyph a name draws: by its name, by the CID of a "CID:" name in a CID-keyed font, and
    // with byNumber by the number of a "GID:" name (a CID-keyed font's CID, a name-keyed one's index).
    std::optional<std::size_t> glyphOf(const std::string &name, bool byNumber) const;
    void TranslateType2CharString(std::string_view code, Type2State &state, int depth);
    void TranslateType2Accent(Type2State &state, int depth);

    // The CFF data: a copy, or the owner's bytes.
    std::string copy_;
    std::shared_ptr<const void> owner_;
    // Local subroutines of the font, of each font dict of a CID-keyed font, and the global ones.
    std::vector<std::string_view> subrs_;
    std::vector<std::string_view> globalSubrs_;
    std::vector<std::vector<std::string_view>> fdSubrs_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cidGlyphs_;  // CID and glyph, by CID
    std::vector<std::int32_t> fdSelect_;
    std::vector<TPDFMatrix> fdMatrix_;  // font matrix (as fontMatrix_) per font dict of a CID-keyed font
    int currentFD_ = -1;
    bool isCIDFont_ = false;
};

}  // namespace pdf
