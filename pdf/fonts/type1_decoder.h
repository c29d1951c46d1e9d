#pragma once

// The glyph source for embedded Type 1 (FontFile) font programs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/charstring_font.h"

namespace pdf {

class TPDFType1Decoder : public TPDFCharStringFont {
public:
    TPDFType1Decoder();
    ~TPDFType1Decoder() override;

    int CharStringType() const override { return 1; }
    bool TranslateGlyph(const std::string &name) override { return TranslateType1Glyph(name); }

    // Splits an embedded font program into its clear-text, eexec and trailer parts by the stream's
    // Length1, Length2 and Length3; true only when the three parts have exactly those lengths.
    bool LoadFontFile(std::string_view data, std::int64_t length1, std::int64_t length2, std::int64_t length3);
    // Reads the clear-text part: the font matrix, bounding box and encoding.
    bool LoadType1Program();
    // Decrypts the eexec part and reads lenIV, the Subrs and the CharStrings.
    bool LoadPrivatePart();
    // The decrypted Type 1 subroutine with that number, empty when none.
    bool GetSubr(int number, std::string &data) const;
    bool TranslateType1Glyph(const std::string &name);

    int LenIV() const { return lenIV_; }
    const std::array<double, 4> &FontBBox() const { return fontBBox_; }

private:
    struct Type1State;

    std::string DecryptCharString(std::string_view data) const;
    void TranslateType1CharString(std::string_view code, Type1State &state, int depth);
    void TranslateType1Seac(Type1State &state, int depth);
    void RunOtherSubr(Type1State &state);

    // Decrypted subroutines by their written number.
    std::vector<std::string> subrs_;
    std::string clearText_, encryptedText_, trailerText_;
    std::array<double, 4> fontBBox_{};
    int lenIV_ = 4;
};

}  // namespace pdf
