/*
 * Maps PDF font names to the fourteen standard font rows and picks an installed family for a font
 * that is not embedded. Names match the star-separated alias lists only as whole entries: first as
 * given, then rewritten by NormalizedFontName into a Family,Style form, then without that style
 * suffix. MatchInstalledFont normalizes the name, swaps a standard alias for its substitute and
 * turns the style suffix into weight and slant. It then looks the rest up among the installed
 * families, retries after CutStyleWords, and falls back by the descriptor flags.
 */
#include "pdf/fonts/standard_fonts.h"

#include <algorithm>

namespace pdf {

// Every entry, the last included, ends in '*', since holdsEntry accepts only an entry followed by
// '*'.
const std::string_view StandardFontAliases[kStandardFontCount] = {
    "Courier*CourierNew*CourierNewPSMT*CourierNewPS*",
    "Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS,BoldMT*CourierNewPS,Bold*"
    "CourierNewPS,BoldMT,Bold*",
    "Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*CourierNewPS-BoldItalicMT*",
    "Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*CourierNewPS-ItalicMT*"
    "CourierNewPS,ItalicMT,Italic*",
    "Helvetica*Arial*ArialMT*HelveticaNeue-Roman*HelveticaNeue-UltraLight*Arial,BoldMT,Bold*",
    "Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-BoldMT*HelveticaNeue,Bold*",
    "Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*Arial,BoldItalic*"
    "Arial-BoldItalicMT*",
    "Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*Arial-ItalicMT*",
    "Times-Roman*TimesNewRoman*TimesNewRomanPS*TimesNewRomanPSMT*",
    "Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*TimesNewRomanPS-BoldMT*",
    "Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*TimesNewRomanPS-ItalicMT*",
    "Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*TimesNewRomanPS-BoldItalic*"
    "TimesNewRomanPS-BoldItalicMT*",
    "Symbol*",
    "ZapfDingbats*",
};

const std::string_view StandardFontSubstitutes[kStandardFontCount] = {
    "CourierNew",    "CourierNew,Bold",    "CourierNew,BoldItalic",    "CourierNew,Italic",
    "Arial",         "Arial,Bold",         "Arial,BoldItalic",         "Arial,Italic",
    "TimesNewRoman", "TimesNewRoman,Bold", "TimesNewRoman,Italic",     "TimesNewRoman,BoldItalic",
    "Symbol",        "ZapfDingbats",
};

const TStandardFontMetrics StandardFontMetrics[kStandardFontCount] = {
    {-28, -250, 628, 805, 629, -157},    {-113, -250, 749, 801, 626, -142},  {-56, -250, 868, 801, 626, -142},
    {-28, -250, 742, 805, 629, -157},    {-166, -225, 1000, 931, 718, -207}, {-170, -228, 1003, 962, 718, -207},
    {-174, -228, 1114, 962, 718, -207},  {-170, -225, 1116, 931, 718, -207}, {-168, -218, 1000, 898, 683, -217},
    {-168, -218, 1000, 935, 676, -205},  {-169, -217, 1010, 883, 683, -205}, {-200, -218, 996, 921, 699, -205},
    {-180, -293, 1090, 1010, 699, -205}, {-180, -293, 1090, 1010, 699, -205},
};

namespace {

// The name as a whole entry of the list: preceded by the list start or "*", followed by "*".
// (A bare substring test would let "" or "Bold" match every row that contains them.)
bool holdsEntry(std::string_view list, std::string_view name) {
    if (name.empty())
        return false;
    // Each occurrence is tried in turn: in "Arial-Bold*" the name "Arial" is followed by '-', so
    // the search moves on to the next place.
    for (std::size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1))
        if ((at == 0 || list[at - 1] == '*') && at + name.size() < list.size() && list[at + name.size()] == '*')
            return true;
    return false;
}

// The search resumes after the inserted text, so a replacement that contains from is not rewritten
// again.
void replaceAll(std::string &text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool cutSuffix(std::string &text, std::string_view suffix) {
    if (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    text.resize(text.size() - suffix.size());
    return true;
}

}  // namespace

// Rows are tried from 14 down, so a name found in two lists gives the higher row.
int StandardFontIndex(std::string_view name) {
    for (int row = kStandardFontCount; row >= 1; --row)
        if (holdsEntry(StandardFontAliases[row - 1], name))
            return row;
    return 0;
}

int StandardFontRow(std::string_view family, bool bold, bool italic) {
    // The regular row of each family, and the offsets of bold, italic and bold italic from it
    // (Times orders its rows differently).
    struct TFamilyRows {
        std::string_view family;
        int regular, bold, italic, boldItalic;
    };
    // These are row numbers that follow the alias table. Courier and Helvetica list bold, bold
    // oblique, then oblique, while Times lists bold, italic, then bold italic. The family must
    // match exactly, blanks included.
    static constexpr TFamilyRows kFamilies[] = {
        {"Courier New", 1, 2, 4, 3}, {"Courier", 1, 2, 4, 3},  {"Arial", 5, 6, 8, 7},
        {"Helvetica", 5, 6, 8, 7},   {"Times New Roman", 9, 10, 11, 12}, {"Times", 9, 10, 11, 12},
    };
    for (const auto &f : kFamilies)
        if (f.family == family)
            return bold ? (italic ? f.boldItalic : f.bold) : (italic ? f.italic : f.regular);
    return 0;
}

// Example: "ABCDEF+Arial-BoldMT" loses "MT", then its subset prefix, and "-Bold" becomes ",Bold",
// giving "Arial,Bold".
std::string NormalizedFontName(std::string name) {
    // A name written with blanks (Times#20New#20Roman) stands for the family without them.
    std::erase(name, ' ');
    cutSuffix(name, "MT");
    if (const auto at = name.find("MT-"); at != std::string::npos)
        name.erase(at, 3);
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.erase(0, 7);
    // Any other '+' cuts the name before it: "ABC+Arial" becomes "ABC".
    if (const auto plus = name.find('+'); plus != std::string::npos)
        name.resize(plus);
    // -BoldOblique goes first: once "-Bold" had become ",Bold", "Helvetica,BoldOblique" would no
    // longer hold "-Oblique".
    replaceAll(name, "-BoldOblique", ",BoldItalic");
    replaceAll(name, "-Bold", ",Bold");
    replaceAll(name, "-Italic", ",Italic");
    replaceAll(name, "-Oblique", ",Italic");
    replaceAll(name, ",Bold,Bold", ",Bold");
    return name;
}

int StandardFontOfName(const std::string &name) {
    if (const int row = StandardFontIndex(name))
        return row;
    // Example: "Times New Roman" is in no list, but normalized it is "TimesNewRoman", row 9.
    std::string normalized = NormalizedFontName(name);
    if (const int row = StandardFontIndex(normalized))
        return row;
    // Symbol,Bold: a style the standard font has no row for.
    for (const std::string_view style : {",BoldItalic", ",Bold", ",Italic"})
        if (cutSuffix(normalized, style))
            return StandardFontIndex(normalized);
    // Reached only when no suffix fits, since the loop returns once one is cut; ",BoldItalic"
    // comes first because cutting ",Italic" from it would leave ",Bold".
    return 0;
}

bool MatchInstalledFont(platform::TFont &font, std::string name, const TFontTraits &traits,
                        const std::vector<std::string> &families) {
    // What the name itself asks for, with weight 0 meaning none; CombineStyle merges it with the
    // descriptor's traits.
    TFaceStyle named{0, false, 0};
    // A standard font's name becomes its substitute's, whose style suffix is then taken off.
    const auto takeAlias = [&] {
        // Example: "Helvetica,Bold" (row 6) becomes "Arial,Bold", then "Arial" with weight 700.
        if (const int row = StandardFontIndex(name))
            name = StandardFontSubstitutes[row - 1];
        if (cutSuffix(name, ",Bold"))
            named.weight = 700;
        if (cutSuffix(name, ",Italic"))
            named.italic = true;
        if (cutSuffix(name, ",BoldItalic"))
            named.weight = 700, named.italic = true;
    };
    bool familyItalic = false;
    const auto findFamily = [&]() -> const std::string * {
        // Blanks are taken out of each family so it compares with the normalized name. The first
        // family that fits wins, and the pointer refers into families. A family found as the name
        // plus "Italic" sets familyItalic.
        for (const std::string &family : families) {
            std::string bare = family;
            std::erase(bare, ' ');
            if (bare == name || bare == name + "Italic") {
                familyItalic = bare != name;
                return &family;
            }
        }
        return nullptr;
    };

    name = NormalizedFontName(std::move(name));
    takeAlias();
    const std::string *family = findFamily();
    if (!family) {
        // The family without the words that name its style: ArialNarrow, Foo-Black,
        // TimesNewRomanPS-SemiboldItalic.
        const TFaceStyle words = CutStyleWords(name);
        // The name's suffix wins over its style words for weight and slant; the width class comes
        // only from the words.
        named.weight = named.weight ? named.weight : words.weight;
        named.italic = named.italic || words.italic;
        named.widthClass = words.widthClass;
        takeAlias();
        family = findFamily();
    }
    const TFaceStyle style = CombineStyle(named, traits);
    font.Weight = style.weight;
    font.Bold = style.Bold();
    font.Italic = style.italic || familyItalic;
    font.WidthClass = style.widthClass;
    if (family) {
        font.Name = *family;
        return true;
    }
    // No family of its own: one of the same kind, in the style asked for.
    font.Name = "Arial";
    if (traits.flags & kFontFixedPitch)
        font.Name = "Courier";
    if (traits.flags & kFontSerif)
        font.Name = "Times New Roman";
    return false;
}

}  // namespace pdf
