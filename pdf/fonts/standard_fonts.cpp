#include "pdf/fonts/standard_fonts.h"

#include <algorithm>

namespace pdf {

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
    for (std::size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1))
        if ((at == 0 || list[at - 1] == '*') && at + name.size() < list.size() && list[at + name.size()] == '*')
            return true;
    return false;
}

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

int StandardFontIndex(std::string_view name) {
    for (int row = kStandardFontCount; row >= 1; --row)
        if (holdsEntry(StandardFontAliases[row - 1], name))
            return row;
    return 0;
}

void MatchInstalledFont(platform::TFont &font, std::string name, int flags, const std::vector<std::string> &families) {
    cutSuffix(name, "MT");
    if (const auto at = name.find("MT-"); at != std::string::npos)
        name.erase(at, 3);
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.erase(0, 7);
    if (const auto plus = name.find('+'); plus != std::string::npos)
        name.resize(plus);
    replaceAll(name, "-BoldOblique", ",BoldItalic");
    replaceAll(name, "-Bold", ",Bold");
    replaceAll(name, "-Italic", ",Italic");
    replaceAll(name, "-Oblique", ",Italic");
    replaceAll(name, ",Bold,Bold", ",Bold");
    if (const int row = StandardFontIndex(name))
        name = StandardFontSubstitutes[row - 1];

    bool bold = false, italic = false;
    if (cutSuffix(name, ",Bold"))
        bold = true;
    if (cutSuffix(name, ",Italic"))
        italic = true;
    if (cutSuffix(name, ",BoldItalic"))
        bold = italic = true;

    for (const std::string &family : families) {
        std::string bare = family;
        bare.erase(std::remove(bare.begin(), bare.end(), ' '), bare.end());
        if (bare == name || bare == name + "Italic") {
            font.Name = family;
            font.Bold = bold;
            font.Italic = italic || bare != name;
            return;
        }
    }
    font.Name = "Arial";
    if (flags & kFontFixedPitch)
        font.Name = "Courier";
    if (flags & kFontSerif)
        font.Name = "Times New Roman";
    if (flags & kFontItalic)
        font.Italic = true;
}

}  // namespace pdf
