#pragma once

// Questions about the installed font families as the writer and the metafile player ask them:
// whether a TrueType family exists with a style, whether a family is TrueType, and a family for a
// Windows character set. Only faces with TrueType outlines count (CFF and bitmap fonts do not).

#include <cstdint>
#include <string>

namespace platform {

// The record of the style search: the family, the wanted style (1 bold, 2 italic), whether the
// search goes on, the style of the first face seen and the number of TrueType faces seen.
struct TFontInfo {
    std::string FaceName;
    std::uint8_t Style = 0;
    bool Searching = true;
    bool FirstItalic = false, FirstBold = false;
    int Count = 0;
};

// Whether a TrueType face of the family exists with the style, giving up italic, then bold, then
// every style, then taking the first face's style. Name becomes the family as the system spells
// it when a face was seen, Style the style found when the result is true.
bool FindFontStyle(std::string &name, std::uint8_t &style);

// Whether the first face of the family (covering the character set's languages) is TrueType;
// false for an empty name or when there is none.
bool IsTrueTypeFontName(const std::string &name, std::uint8_t charset);

// The first TrueType family that covers the character set (1, the default, is the system's
// character set 0); empty when none does. At most 31 characters, as a face name field holds.
std::string GetFontNameForCharset(std::uint8_t charset);

// The fontconfig language a Windows character set stands for ("ru" for 204, "el" for 161, ...);
// empty for the symbol set 2, whose fonts are told by their U+F0xx characters.
std::string CharsetLanguage(std::uint8_t charset);

}  // namespace platform
