#pragma once

// The fourteen standard fonts: the names that stand for them, their installed stand-ins and
// metrics, and the choice of an installed font for a font that is not embedded.

#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/font_name_style.h"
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

// The row (1 to 12) of the standard font that the installed family stands in for in that style:
// Courier, Helvetica (Arial) or Times (Times New Roman); 0 for any other family.
int StandardFontRow(std::string_view family, bool bold, bool italic);

// A PDF font name as the family match reads it: without blanks, subset prefix, "MT" and with
// its style suffixes as ",Bold", ",Italic" and ",BoldItalic".
std::string NormalizedFontName(std::string name);
// The row 1 to 14 of the standard font a font's name stands for: the row holding the name, else
// the row holding it normalized (SymbolMT, Times#20New#20Roman), else without its style suffix
// (Symbol,Bold); 0 when none does.
int StandardFontOfName(const std::string &name);

// Sets the name, weight, slant and width of the work font for a PDF font name (BaseFont, or a
// standard font's substitute) and what its FontDescriptor tells: the name is normalized, mapped
// through the standard aliases and looked up among the families (sorted, compared without
// blanks), then once more without the style words that end it (ArialNarrow, Foo-Black); with no
// family fitting, Arial, Courier or Times New Roman by the flags. Either way the face takes the
// style that the name's words and the descriptor ask for. True when a family fits.
bool MatchInstalledFont(platform::TFont &font, std::string name, const TFontTraits &traits,
                        const std::vector<std::string> &families);

}  // namespace pdf
