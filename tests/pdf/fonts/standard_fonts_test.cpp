// The standard font names, metrics and widths, and the choice of installed fonts.

#include "pdf/fonts/standard_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/installed_font_provider.h"

namespace pdf {
namespace {

TEST(StandardFonts, AliasRows) {
    const std::pair<const char *, int> cases[] = {
        {"Courier", 1},          {"CourierNewPSMT", 1},    {"CourierNewPS,BoldMT,Bold", 2},
        {"Courier-BoldOblique", 3}, {"Helvetica", 5},      {"Arial", 5},
        {"Arial,BoldMT,Bold", 5}, {"Helvetica-Bold", 6},   {"Arial,Bold", 6},
        {"Helvetica-Italic", 8}, {"Times-Roman", 9},       {"TimesNewRoman,BoldItalic", 12},
        {"Symbol", 13},          {"ZapfDingbats", 14},
        // Only whole entries count: no empty name, no part of an entry.
        {"", 0},                 {"Bold", 0},              {"MT", 0},
        {"New", 0},              {"Roman", 0},             {"Helvetica-Black", 0},
        {"courier", 0},
    };
    for (const auto &[name, row] : cases)
        EXPECT_EQ(StandardFontIndex(name), row) << name;
}

// The standard font a name stands for, also written with blanks, "MT" or a style it has no row for.
TEST(StandardFonts, StandardFontOfName) {
    const std::pair<const char *, int> cases[] = {
        {"Helvetica", 5}, {"SymbolMT", 13}, {"Symbol,Bold", 13}, {"Times New Roman", 9},
        {"ABCDEF+Arial-BoldMT", 6}, {"ZapfDingbats", 14}, {"Garamond", 0}, {"", 0},
    };
    for (const auto &[name, row] : cases)
        EXPECT_EQ(StandardFontOfName(name), row) << name;
}

struct MatchCase {
    const char *name;
    TFontTraits traits;
    const char *family;
    bool bold, italic;
    bool found = true;  // false: the flags chose
    int weight = 0;     // 0: 700 when bold, else 400
    int widthClass = 5;
};

TEST(StandardFonts, MatchInstalledFont) {
    const auto families = SortedFontFamilies({"Arial", "Times New Roman", "Courier New", "DejaVu Sans", "Foo Sans Italic"});
    const MatchCase cases[] = {
        {"Helvetica-Bold", {}, "Arial", true, false},
        {"Arial,Bold", {}, "Arial", true, false},
        {"ABCDEF+Arial-BoldMT", {}, "Arial", true, false},
        {"Courier-BoldOblique", {}, "Courier New", true, true},
        {"TimesNewRoman", {}, "Times New Roman", false, false},
        {"TimesNewRoman-Italic", {}, "Times New Roman", false, true},
        {"DejaVuSans-Oblique", {}, "DejaVu Sans", false, true},
        {"ABCDEF+DejaVuSans+X", {}, "DejaVu Sans", false, false},
        {"FooSans", {}, "Foo Sans Italic", false, true},
        // Blanks in the name (Times#20New#20Roman) are not part of the family.
        {"Times New Roman", {32}, "Times New Roman", false, false},
        {"Times New Roman,Bold", {32}, "Times New Roman", true, false},
        // The style words that end a name are cut until a family or standard font fits; what they
        // ask for stays.
        {"ABCDEF+TimesNewRomanPS-BoldMT", {34}, "Times New Roman", true, false},
        {"TimesNewRomanPS-SemiboldItalic", {34}, "Times New Roman", true, true, true, 600},
        {"ArialNarrow", {32}, "Arial", false, false, true, 0, 3},
        {"ArialNarrow-BoldMT", {32}, "Arial", true, false, true, 0, 3},
        {"Helvetica-Condensed-Black", {}, "Arial", true, false, true, 900, 3},
        {"DejaVuSans-Light", {}, "DejaVu Sans", false, false, true, 300},
        {"DejaVuSansCondensed", {}, "DejaVu Sans", false, false, true, 0, 3},
        // The descriptor's weight, stems, ForceBold, Italic flag and FontStretch where the name
        // says nothing of them.
        {"Arial", {32, 700}, "Arial", true, false},
        {"Arial", {32, 0, 140}, "Arial", true, false},
        {"Arial", {32, 0, 88}, "Arial", false, false},
        {"Arial", {32 + 262144}, "Arial", true, false},
        {"DejaVuSans", {96}, "DejaVu Sans", false, true},
        {"DejaVuSans", {32, 0, 0, 4}, "DejaVu Sans", false, false, true, 0, 4},
        {"Arial-Light", {32, 700}, "Arial", false, false, true, 300},
        // No family fits: the flags choose the kind, and the style of the name and descriptor
        // holds: such a font is not drawn regular whatever it asks for.
        {"Times-Italic", {66}, "Times New Roman", false, true, false},  // no alias row holds "Times,Italic"
        {"NoSuchFamily", {34}, "Times New Roman", false, false, false},
        {"NoSuchFamily", {65}, "Courier", false, true, false},
        {"NoSuchFamily", {3}, "Times New Roman", false, false, false},
        {"NoSuchFamily-Bold", {}, "Arial", true, false, false},
        {"Garamond,Bold", {34}, "Times New Roman", true, false, false},
        {"CenturyGothic-Black", {32}, "Arial", true, false, false, 900},
        {"Script", {8}, "Arial", false, false, false},
        {"abcdef+Arial", {}, "Arial", false, false, false},
        {"", {}, "Arial", false, false, false},
    };
    for (const auto &c : cases) {
        platform::TFont font;
        EXPECT_EQ(MatchInstalledFont(font, c.name, c.traits, families), c.found) << c.name;
        EXPECT_EQ(font.Name, c.family) << c.name;
        EXPECT_EQ(font.Bold, c.bold) << c.name;
        EXPECT_EQ(font.Italic, c.italic) << c.name;
        EXPECT_EQ(font.Weight, c.weight ? c.weight : c.bold ? 700 : 400) << c.name;
        EXPECT_EQ(font.WidthClass, c.widthClass) << c.name;
    }
}

// The rows of the standard fonts that draw the families standing in for them, by style.
TEST(StandardFonts, StandardFontRowOfFamilies) {
    const struct {
        const char *family;
        bool bold, italic;
        int row;
    } cases[] = {
        {"Courier New", false, false, 1}, {"Courier", true, false, 2},   {"Courier", true, true, 3},
        {"Courier", false, true, 4},      {"Arial", false, false, 5},    {"Helvetica", true, true, 7},
        {"Arial", false, true, 8},        {"Times New Roman", true, false, 10}, {"Times", false, true, 11},
        {"Times New Roman", true, true, 12}, {"DejaVu Sans", false, false, 0}, {"Symbol", false, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StandardFontRow(c.family, c.bold, c.italic), c.row) << c.family << c.bold << c.italic;
}

// Glyph name -> (width, bottom, top) of an AFM file.
struct AfmGlyph {
    int width, bottom, top;
};
std::map<std::string, AfmGlyph> readAfm(const std::string &path) {
    std::map<std::string, AfmGlyph> glyphs;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("C ", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string word, name;
        int width = 0, box[4] = {};
        while (fields >> word) {
            if (word == "WX")
                fields >> width;
            else if (word == "N")
                fields >> name;
            else if (word == "B")
                fields >> box[0] >> box[1] >> box[2] >> box[3];
        }
        glyphs[name] = {width, box[1], box[3]};
    }
    return glyphs;
}

const char *const kAfmFiles[] = {
    "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-BoldItalic", "NimbusMonoPS-Italic",
    "NimbusSans-Regular",   "NimbusSans-Bold",   "NimbusSans-BoldItalic",   "NimbusSans-Italic",
    "NimbusRoman-Regular",  "NimbusRoman-Bold",  "NimbusRoman-Italic",      "NimbusRoman-BoldItalic",
    "StandardSymbolsPS",
};
const std::string kAfmDir = "/usr/share/fonts/type1/urw-base35/";

TEST(StandardFonts, WidthsMatchTheAfmFiles) {
    if (!std::filesystem::exists(kAfmDir + "NimbusSans-Regular.afm"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    for (int row = 1; row <= 13; ++row) {
        const auto afm = readAfm(kAfmDir + kAfmFiles[row - 1] + ".afm");
        // The AFM glyphs in groups of 256 names.
        std::vector<std::string> names;
        for (const auto &[name, glyph] : afm)
            names.push_back(name);
        int compared = 0;
        for (std::size_t from = 0; from < names.size(); from += 256) {
            TGlyphNames group;
            group.fill("nosuchglyph");
            for (std::size_t i = from; i < names.size() && i < from + 256; ++i)
                group[i - from] = names[i];
            TGlyphWidths widths{};
            GetStandardFontWidths(row, group, widths);
            for (std::size_t i = from; i < names.size() && i < from + 256; ++i) {
                const double expected = row < 13 && IndexOfStandardGlyphName(names[i]) == 0 ? 750 : afm.at(names[i]).width;
                if (row == 13 && widths[i - from] == 750)
                    continue;  // a URW glyph beyond the Symbol set
                EXPECT_EQ(widths[i - from], expected) << kAfmFiles[row - 1] << " " << names[i];
                ++compared;
            }
        }
        EXPECT_GT(compared, 180) << kAfmFiles[row - 1];
    }
}

TEST(StandardFonts, DingbatsWidthsMatchTheAfmFile) {
    if (!std::filesystem::exists(kAfmDir + "D050000L.afm"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    const auto afm = readAfm(kAfmDir + "D050000L.afm");
    const auto font = DingbatsFont();
    int compared = 0;
    for (const auto &[name, glyph] : afm) {
        const int index = font->IndexOfGlyphName(name);
        if (name.rfind("a", 0) != 0 || index < 0)
            continue;
        EXPECT_EQ(font->GetAdvanceWidth(index), glyph.width) << name;
        ++compared;
    }
    EXPECT_GE(compared, 190);
}

// Ascent and descent of rows 1 to 12 lie at the tops of ascenders and the bottoms of descenders.
TEST(StandardFonts, MetricsFitTheGlyphs) {
    if (!std::filesystem::exists(kAfmDir + "NimbusSans-Regular.afm"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    for (int row = 1; row <= 12; ++row) {
        const auto afm = readAfm(kAfmDir + kAfmFiles[row - 1] + ".afm");
        const auto &m = StandardFontMetrics[row - 1];
        // URW's Courier clones draw shorter ascenders and longer descenders than the metrics say.
        const int tolerance = row <= 4 ? 60 : 20;
        EXPECT_NEAR(m.Ascent, afm.at("d").top, tolerance) << kAfmFiles[row - 1];
        EXPECT_NEAR(m.Descent, afm.at("p").bottom, tolerance) << kAfmFiles[row - 1];
        EXPECT_LT(m.llx, 0);
        EXPECT_GT(m.ury, m.Ascent);
    }
    EXPECT_EQ(StandardFontMetrics[5].Ascent, 718);
    EXPECT_EQ(StandardFontMetrics[5].Descent, -207);
    EXPECT_EQ(StandardFontMetrics[13].Ascent, 699);
}

}  // namespace
}  // namespace pdf
