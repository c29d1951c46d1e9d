#pragma once

// The fourteen standard fonts: the names that stand for them, their installed stand-ins and
// metrics, and the choice of an installed font for a font that is not embedded.

#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/ttf_to_vector.h"

namespace pdf {

constexpr int kStandardFontCount = 14;
// The Symbol font's row (ZapfDingbats is the last, kStandardFontCount).
constexpr int kSymbolFontRow = 13;

// FontBBox, ascent and descent of a standard font, in thousandths of the em.
struct TStandardFontMetrics {
    int llx, lly, urx, ury, Ascent, Descent;
};

// Rows 1 to 14; index 0 is row 1.
extern const std::string_view StandardFontAliases[kStandardFontCount];
extern const std::string_view StandardFontSubstitutes[kStandardFontCount];
extern const TStandardFontMetrics StandardFontMetrics[kStandardFontCount];

// The row 1 to 14 whose alias list holds the name as a whole entry (the highest such row), 0
// when none does.
int StandardFontIndex(std::string_view name);

// FontDescriptor flags read when choosing a font.
enum TPDFFontFlags : int {
    kFontFixedPitch = 1,
    kFontSerif = 2,
    kFontSymbolic = 4,
    kFontItalic = 64,
};

// Sets the name and style of the work font for a PDF font name (BaseFont, or a standard font's
// substitute) and its FontDescriptor flags: the name is normalized (subset prefix, "MT", style
// suffixes), mapped through the standard aliases and looked up among the families (sorted,
// compared without blanks); with no family fitting, Arial, Courier or Times New Roman by the flags.
void MatchInstalledFont(platform::TFont &font, std::string name, int flags, const std::vector<std::string> &families);

}  // namespace pdf
