/*
 * Runs the font lookups against a fontconfig setup pinned to chosen files and folders. It then
 * checks the style fallback, TrueType detection, the font chosen for a charset, metrics read from
 * installed faces, the refusal of bad sfnt data and the layout of fonts that the sfnt helper
 * assembles. Each test loads its own configuration and drops it when done, so results depend only
 * on the pinned fonts.
 */
#include "platform/fonts/font_queries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fonts/font_data.h"
#include "platform/fonts/installed_fonts.h"
#include "platform/fonts/sfnt.h"
#include "support/test_support.h"

namespace platform {
namespace {

// A fontconfig configuration of its own folder: the fonts a test links there and nothing else.
class PinnedFonts {
public:
    // Folders are added as extra dir entries, single files are symlinked into the private fonts
    // folder, and the cache also goes under the temp folder, so no shared cache is written.
    explicit PinnedFonts(std::initializer_list<const char *> files) {
        std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + (folder_ / "fonts").string() + "</dir>\n";
        std::filesystem::create_directories(folder_ / "fonts");
        for (const char *file : files) {
            if (std::filesystem::is_directory(file))
                conf += std::string("<dir>") + file + "</dir>\n";
            else
                std::filesystem::create_symlink(file, folder_ / "fonts" / std::filesystem::path(file).filename());
        }
        conf += "<cachedir>" + (folder_ / "cache").string() + "</cachedir>\n</fontconfig>\n";
        testsupport::writeFile(folder_ / "fonts.conf", conf);
        loaded = SetFontConfiguration((folder_ / "fonts.conf").string());
    }
    // The destructor body runs before folder_ is destroyed, so the configuration is dropped while
    // its files still exist.
    ~PinnedFonts() { SetFontConfiguration({}); }
    bool loaded = false;

private:
    testsupport::TempDir folder_;
};

constexpr const char *kLiberation = "/usr/share/fonts/truetype/liberation2";

TEST(FontQueries, FindFontStyleRelaxesItalicFirst) {
    PinnedFonts fonts({"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                       "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"});
    ASSERT_TRUE(fonts.loaded);
    struct Case {
        std::uint8_t wanted, found;
    };
    // Only Regular and Bold are pinned. Wanting 3 gives 1 and wanting 2 gives 0, so the 2 bit is
    // the one given up (the test name calls this italic), while 1 is kept because a bold face
    // exists.
    for (const auto &c : {Case{3, 1}, Case{2, 0}, Case{1, 1}, Case{0, 0}}) {
        std::string name = "Arial";
        std::uint8_t style = c.wanted;
        EXPECT_TRUE(FindFontStyle(name, style)) << int(c.wanted);
        EXPECT_EQ(style, c.found) << int(c.wanted);
        // Arial resolves to its pinned substitute, and the name is rewritten to the family that
        // was found.
        EXPECT_EQ(name, "Liberation Sans");
    }
    std::string missing = "No Such Family";
    std::uint8_t style = 1;
    EXPECT_FALSE(FindFontStyle(missing, style));
    // When the lookup fails, both the name and the style are left untouched.
    EXPECT_EQ(missing, "No Such Family");
    EXPECT_EQ(style, 1);
}

TEST(FontQueries, TrueTypeNamesAndCharsets) {
    PinnedFonts fonts({kLiberation, "/usr/share/fonts/opentype/ipafont-gothic", "/usr/share/wine/fonts",
                       "/usr/share/fonts/opentype/urw-base35"});
    ASSERT_TRUE(fonts.loaded);
    EXPECT_FALSE(IsTrueTypeFontName("", 0));
    EXPECT_TRUE(IsTrueTypeFontName("Arial", 0));
    EXPECT_TRUE(IsTrueTypeFontName("Tahoma", 204));
    // Nimbus Sans is installed, but its outlines are not TrueType, so it does not count.
    EXPECT_FALSE(IsTrueTypeFontName("Nimbus Sans", 0));  // Type 1 / CFF outlines
    EXPECT_FALSE(IsTrueTypeFontName("No Such Family", 0));
    EXPECT_EQ(GetFontNameForCharset(128).substr(0, 3), "IPA");
    EXPECT_EQ(GetFontNameForCharset(2), "Wingdings");
    EXPECT_FALSE(GetFontNameForCharset(204).empty());
    EXPECT_FALSE(GetFontNameForCharset(1).empty());
    EXPECT_EQ(CharsetLanguage(161), "el");
}

TEST(FontData, MetricsAtAThousandUnits) {
    PinnedFonts fonts({kLiberation});
    ASSERT_TRUE(fonts.loaded);
    struct Case {
        const char *family;
        bool bold, italic;
        int ascent, descent;
        double italicAngle;
        bool fixed;
    };
    // Each Windows family is reached through its substitute. Ascent and descent are in units of a
    // 1000-unit em, and the descent is given as a positive number.
    for (const auto &c : {Case{"Arial", false, false, 905, 212, 0, false}, Case{"Times New Roman", false, true, 891, 216, -16.333, false},
                          Case{"Courier New", true, false, 833, 300, 0, true}}) {
        const auto font = TFontData::Installed(c.family, c.bold, c.italic);
        ASSERT_TRUE(font) << c.family;
        TFontMetrics m;
        ASSERT_TRUE(ReadFontMetrics(*font, m));
        EXPECT_EQ(m.Ascent, c.ascent) << c.family;
        EXPECT_EQ(m.Descent, c.descent) << c.family;
        EXPECT_NEAR(m.ItalicAngle, c.italicAngle, 1e-9) << c.family;
        EXPECT_EQ(m.FixedPitch, c.fixed) << c.family;
        // OutlineDescent and the bottom of the font box keep the negative sign for below the
        // baseline, unlike Descent.
        EXPECT_LT(m.OutlineDescent, 0);
        EXPECT_LT(m.FontBox[1], 0);
    }
}

TEST(FontData, TablesOutsideTheFileAreAbsent) {
    std::string font = sfnt::AssembleFont({{"head", std::string(54, '\0')}, {"hhea", std::string(36, '\0')}});
    ASSERT_TRUE(TFontData::FromBytes(font)->Table("hhea"));
    // The 12-byte header plus one 16-byte directory entry (head sorts first) reach the entry for
    // hhea, and its length field sits 12 bytes into that entry.
    sfnt::SetU32(font, 12 + 16 + 12, 0xFFFFFFF0);  // hhea's length
    EXPECT_FALSE(TFontData::FromBytes(font)->Table("hhea"));
    EXPECT_FALSE(TFontData::FromBytes("OTTO and more bytes"));
    TFontMetrics m;
    // The zero-filled head table gives unitsPerEm 0, which ReadFontMetrics rejects.
    EXPECT_FALSE(ReadFontMetrics(*TFontData::FromBytes(font), m));  // unitsPerEm 0
}

TEST(Sfnt, AssembledFontIsSortedAlignedAndSummed) {
    const std::string font = sfnt::AssembleFont({{"cmap", "abc"}, {"head", std::string(54, '\1')}, {"maxp", "xy"}});
    EXPECT_EQ(sfnt::U16(font, 4), 3);
    // For 3 tables, searchRange is 16 times the largest power of two not above 3, which is 32.
    // entrySelector is log2 of 2, which is 1, and rangeShift is 3 × 16 − 32 = 16.
    EXPECT_EQ(sfnt::U16(font, 6), 32);  // searchRange
    EXPECT_EQ(sfnt::U16(font, 8), 1);
    EXPECT_EQ(sfnt::U16(font, 10), 16);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(sfnt::U32(font, 12 + 16 * t + 8) % 4, 0u);
    EXPECT_EQ(font.size() % 4, 0u);
    EXPECT_EQ(sfnt::TableChecksum(font), 0xB1B0AFBAu);
}

}  // namespace
}  // namespace platform
