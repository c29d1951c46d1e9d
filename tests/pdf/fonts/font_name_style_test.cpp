// What a font's name and descriptor say about its face: the style words that end a name, and the
// descriptor's weight, stems, flags and width where the name says nothing.

#include "pdf/fonts/font_name_style.h"

#include <gtest/gtest.h>

namespace pdf {
namespace {

TEST(FontNameStyle, StyleWordsEndingAName) {
    const struct {
        const char *name, *family;
        int weight;
        bool italic;
        int widthClass;
    } cases[] = {
        {"ArialNarrow", "Arial", 0, false, 3},
        {"Foo-BlackItalic", "Foo", 900, true, 0},
        {"TimesNewRomanPS-SemiboldItalic", "TimesNewRomanPS", 600, true, 0},  // not read as Bold
        {"Foo,BoldCondensed", "Foo", 700, false, 3},
        {"FooSemiCondensed-Light", "Foo", 300, false, 4},
        {"Foo-Regular", "Foo", 0, false, 0},
        // Words that also end family names count only after "-" or ",".
        {"TimesNewRoman", "TimesNewRoman", 0, false, 0},
        {"Times-Roman", "Times", 0, false, 0},
        // Words are capitalized, and never the whole name.
        {"Flight", "Flight", 0, false, 0},
        {"Bold", "Bold", 0, false, 0},
        {"-Bold", "-Bold", 0, false, 0},
        {"", "", 0, false, 0},
    };
    for (const auto &c : cases) {
        std::string name = c.name;
        const TFaceStyle style = CutStyleWords(name);
        EXPECT_EQ(name, c.family) << c.name;
        EXPECT_EQ(style.weight, c.weight) << c.name;
        EXPECT_EQ(style.italic, c.italic) << c.name;
        EXPECT_EQ(style.widthClass, c.widthClass) << c.name;
    }
}

TEST(FontNameStyle, DescriptorFillsWhatTheNameLeavesOpen) {
    const struct {
        TFaceStyle named;
        TFontTraits traits;
        int weight;
        bool italic;
        int widthClass;
    } cases[] = {
        {{0, false, 0}, {}, 400, false, 5},
        {{0, false, 0}, {32, 700}, 700, false, 5},
        {{300, false, 0}, {32, 700}, 300, false, 5},       // the name's word first
        {{0, false, 0}, {32, 0, 134}, 400, false, 5},      // stems of a regular face
        {{0, false, 0}, {32, 0, 135}, 700, false, 5},      // and of a bold one
        {{0, false, 0}, {32, 500, 160}, 500, false, 5},    // FontWeight before the stems
        {{300, false, 0}, {262176}, 700, false, 5},        // ForceBold
        {{0, false, 0}, {96, 0, 0, 2}, 400, true, 2},
        {{0, false, 3}, {32, 0, 0, 7}, 400, false, 3},
        {{0, false, 0}, {32, 5000, 0, 12}, 400, false, 5},  // out of range: ignored
    };
    for (const auto &c : cases) {
        const TFaceStyle style = CombineStyle(c.named, c.traits);
        EXPECT_EQ(style.weight, c.weight);
        EXPECT_EQ(style.italic, c.italic);
        EXPECT_EQ(style.widthClass, c.widthClass);
    }
    EXPECT_EQ(WidthClassOfStretch("UltraCondensed"), 1);
    EXPECT_EQ(WidthClassOfStretch("Condensed"), 3);
    EXPECT_EQ(WidthClassOfStretch("Normal"), 5);
    EXPECT_EQ(WidthClassOfStretch("UltraExpanded"), 9);
    EXPECT_EQ(WidthClassOfStretch("Narrow"), 0);
}

}  // namespace
}  // namespace pdf
