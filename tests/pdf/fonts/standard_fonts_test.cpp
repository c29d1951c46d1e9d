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

struct MatchCase {
    const char *name;
    int flags;
    const char *family;
    bool bold, italic;
};

TEST(StandardFonts, MatchInstalledFont) {
    const auto families = SortedFontFamilies({"Arial", "Times New Roman", "Courier New", "DejaVu Sans", "Foo Sans Italic"});
    const MatchCase cases[] = {
        {"Helvetica-Bold", 0, "Arial", true, false},
        {"Arial,Bold", 0, "Arial", true, false},
        {"ABCDEF+Arial-BoldMT", 0, "Arial", true, false},
        {"Courier-BoldOblique", 0, "Courier New", true, true},
        {"TimesNewRoman", 0, "Times New Roman", false, false},
        {"TimesNewRoman-Italic", 0, "Times New Roman", false, true},
        {"Times-Italic", 66, "Times New Roman", false, true},  // no alias row holds "Times,Italic"
        {"DejaVuSans-Oblique", 0, "DejaVu Sans", false, true},
        {"ABCDEF+DejaVuSans+X", 0, "DejaVu Sans", false, false},
        {"FooSans", 0, "Foo Sans Italic", false, true},
        // No family fits: the flags choose, and the style of the name is not applied.
        {"ABCDEF+TimesNewRomanPS-BoldMT", 34, "Times New Roman", false, false},
        {"NoSuchFamily", 34, "Times New Roman", false, false},
        {"NoSuchFamily", 65, "Courier", false, true},
        {"NoSuchFamily", 3, "Times New Roman", false, false},
        {"NoSuchFamily-Bold", 0, "Arial", false, false},
        {"abcdef+Arial", 0, "Arial", false, false},
    };
    for (const auto &c : cases) {
        platform::TFont font;
        font.Bold = font.Italic = false;
        MatchInstalledFont(font, c.name, c.flags, families);
        EXPECT_EQ(font.Name, c.family) << c.name;
        EXPECT_EQ(font.Bold, c.bold) << c.name;
        EXPECT_EQ(font.Italic, c.italic) << c.name;
    }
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
