#include "pdf/fonts/font_name_style.h"

#include <algorithm>
#include <string_view>

namespace pdf {

namespace {

struct TStyleWord {
    std::string_view word;
    int weight = 0;      // 0: says nothing of the weight
    bool italic = false;
    int widthClass = 0;  // 0: says nothing of the width
    bool alone = false;  // counts only after "-" or "," (it also ends family names: TimesNewRoman)
};

// Longer words before the words they end with, so that "SemiBold" is not read as "Bold".
constexpr TStyleWord kStyleWords[] = {
    {"BoldItalic", 700, true},  {"BoldOblique", 700, true}, {"ExtraBold", 800},      {"UltraBold", 800},
    {"SemiBold", 600},          {"Semibold", 600},          {"DemiBold", 600},       {"Demibold", 600},
    {"ExtraLight", 200},        {"UltraLight", 200},        {"Black", 900},          {"Heavy", 900},
    {"Bold", 700},              {"Demi", 600},              {"Medium", 500},         {"Light", 300},
    {"Thin", 100},              {"Italic", 0, true},        {"Oblique", 0, true},    {"SemiCondensed", 0, false, 4},
    {"Condensed", 0, false, 3}, {"Narrow", 0, false, 3},    {"Cond", 0, false, 3},   {"Regular", 0, false, 0, true},
    {"Roman", 0, false, 0, true}, {"Book", 0, false, 0, true}, {"Normal", 0, false, 0, true},
};

constexpr std::string_view kStretchNames[] = {"UltraCondensed", "ExtraCondensed", "Condensed",
                                              "SemiCondensed",  "Normal",         "SemiExpanded",
                                              "Expanded",       "ExtraExpanded",  "UltraExpanded"};

bool separator(char c) { return c == '-' || c == ','; }

}  // namespace

TFaceStyle CutStyleWords(std::string &name) {
    TFaceStyle style{0, false, 0};
    for (bool cut = true; cut;) {
        cut = false;
        for (const TStyleWord &w : kStyleWords) {
            if (name.size() <= w.word.size() || !name.ends_with(w.word))
                continue;
            std::size_t rest = name.size() - w.word.size();
            if (w.alone && !separator(name[rest - 1]))
                continue;
            while (rest > 0 && separator(name[rest - 1]))
                --rest;
            if (rest == 0)
                continue;
            name.resize(rest);
            // The first word read (the last of the name) keeps its say.
            if (style.weight == 0)
                style.weight = w.weight;
            style.italic = style.italic || w.italic;
            if (style.widthClass == 0)
                style.widthClass = w.widthClass;
            cut = true;
            break;
        }
    }
    return style;
}

TFaceStyle CombineStyle(TFaceStyle named, const TFontTraits &traits) {
    TFaceStyle style = named;
    if (style.weight == 0 && traits.fontWeight >= 100 && traits.fontWeight <= 1000)
        style.weight = static_cast<int>(traits.fontWeight);
    // Writers that give no weight give the stems: StemV = 50 + (weight / 65)^2 is how they derive
    // it from the weight, so a semibold face's stems start at 135.
    if (style.weight == 0 && traits.stemV >= 135)
        style.weight = 700;
    if (style.weight == 0)
        style.weight = 400;
    if (traits.flags & kFontForceBold)
        style.weight = std::max(style.weight, 700);
    style.italic = style.italic || (traits.flags & kFontItalic) != 0;
    if (style.widthClass == 0)
        style.widthClass = traits.widthClass >= 1 && traits.widthClass <= 9 ? traits.widthClass : 5;
    return style;
}

int WidthClassOfStretch(const std::string &stretch) {
    const auto found = std::find(std::begin(kStretchNames), std::end(kStretchNames), stretch);
    return found == std::end(kStretchNames) ? 0 : static_cast<int>(found - std::begin(kStretchNames)) + 1;
}

}  // namespace pdf
