// Our Type 1 and CFF outlines against FreeType's for the installed URW base 35 fonts.

#include <gtest/gtest.h>

#include <filesystem>

#include <ft2build.h>
#include FT_CID_H

#include "pdf/fonts/cff_decoder.h"
#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/type1_decoder.h"
#include "support/test_support.h"

namespace pdf {
namespace {

const std::filesystem::path kType1Dir = "/usr/share/fonts/type1/urw-base35";
const std::filesystem::path kOpenTypeDir = "/usr/share/fonts/opentype/urw-base35";

const char *const kFaces[] = {
    "NimbusSans-Regular", "NimbusSans-BoldItalic", "NimbusRoman-Italic", "NimbusMonoPS-Bold", "C059-Roman",
    "P052-Bold", "URWBookman-LightItalic", "URWGothic-Book", "Z003-MediumItalic", "StandardSymbolsPS", "D050000L",
};

// Compares every glyph of the font file that FreeType names.
void compareAllGlyphs(const std::filesystem::path &file, TPDFCharStringFont &decoder) {
    fonttest::FreeTypeLibrary ft;
    FT_Face face = nullptr;
    // An early return here leaves `face` unset, so there is no face for `FT_Done_Face` to release.
    ASSERT_EQ(FT_New_Face(ft.get(), file.c_str(), 0, &face), 0) << file;
    int compared = 0, failed = 0;
    // Glyphs are walked by FreeType's glyph index, but our decoder is asked by glyph name, so a
    // glyph without a name, or with an empty one, is skipped and not counted.
    for (FT_Long gid = 0; gid < face->num_glyphs; ++gid) {
        char name[128] = {};
        if (FT_Get_Glyph_Name(face, static_cast<FT_UInt>(gid), name, sizeof name) != 0 || name[0] == 0)
            continue;
        fonttest::Outline reference;
        // A glyph for which FreeType yields no reference outline is skipped uncounted, so
        // `compared` only counts glyphs with both a name and a reference.
        if (!fonttest::FreeTypeOutline(face, static_cast<unsigned>(gid), reference))
            continue;
        fonttest::OutlineCanvas canvas;
        // The identity matrix and an origin of 0,0 keep our outline in the same units as
        // FreeType's, and `CompareOutlines` allows a difference of 1.0.
        const bool drawn = decoder.DrawGlyph(&canvas, TPDFMatrix{}, name, 0, 0);
        const std::string difference = fonttest::CompareOutlines(canvas.outline, reference, 1.0);
        ++compared;
        // Only a `.notdef` that draws nothing is accepted; any other undrawn glyph, or any outline
        // difference, fails. `failed` counts every failure, but only the first five are reported.
        if ((!drawn && std::string(name) != ".notdef") || !difference.empty()) {
            if (++failed <= 5)
                ADD_FAILURE() << file.filename() << " glyph " << name << ": " << (drawn ? difference : "not drawn");
        }
    }
    FT_Done_Face(face);
    // Requiring more than 100 compared glyphs catches a loop that skipped nearly everything, which
    // would otherwise pass with zero failures.
    EXPECT_GT(compared, 100) << file;
    EXPECT_EQ(failed, 0) << file;
}

class UrwFonts : public ::testing::TestWithParam<const char *> {};

TEST_P(UrwFonts, Type1OutlinesMatchFreeType) {
    const auto file = kType1Dir / (std::string(GetParam()) + ".t1");
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    TPDFType1Decoder decoder;
    // Whole font files carry no stream lengths: the parts are found by their content.
    EXPECT_FALSE(decoder.LoadFontFile(testsupport::readFile(file), 0, 0, 0));
    // `LoadType1Program` runs before `LoadPrivatePart`, and the charstring names checked next come
    // from the private part.
    decoder.LoadType1Program();
    ASSERT_TRUE(decoder.LoadPrivatePart());
    ASSERT_GT(decoder.CharStringNames().size(), 100u);
    compareAllGlyphs(file, decoder);
}

TEST_P(UrwFonts, CFFOutlinesMatchFreeType) {
    const auto file = kOpenTypeDir / (std::string(GetParam()) + ".otf");
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(testsupport::readFile(file)));
    // CFF charstrings in these OpenType fonts are expected to be Type 2.
    EXPECT_EQ(decoder.CharStringType(), 2);
    compareAllGlyphs(file, decoder);
}

// Each test name is the face with its first hyphen erased, since test names may hold only letters,
// digits and underscores: "NimbusSans-Regular" becomes "NimbusSansRegular", while "D050000L",
// having no hyphen, stays as it is.
INSTANTIATE_TEST_SUITE_P(Faces, UrwFonts, ::testing::ValuesIn(kFaces),
                         [](const auto &info) { return std::string(info.param).erase(std::string(info.param).find('-') == std::string::npos ? std::string(info.param).size() : std::string(info.param).find('-'), 1); });

}  // namespace
}  // namespace pdf

namespace pdf {
namespace {

// A CID-keyed CFF (charset format 2, FDSelect, per-font-dict subroutines and matrices) inside
// an OpenType collection: a sample of its glyphs, addressed by CID.
TEST(CIDKeyedCFF, OutlinesMatchFreeType) {
    const std::filesystem::path file = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(testsupport::readFile(file)));
    ASSERT_TRUE(decoder.IsCIDFont());
    fonttest::FreeTypeLibrary ft;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(ft.get(), file.c_str(), 0, &face), 0);
    int compared = 0, failed = 0;
    // The loop samples every 97th glyph from 1, that is 1, 98, 195 and on, skipping glyph 0.
    for (FT_Long gid = 1; gid < face->num_glyphs; gid += 97) {
        FT_UInt cid = 0;
        if (FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(gid), &cid) != 0)
            continue;
        fonttest::Outline reference;
        ASSERT_TRUE(fonttest::FreeTypeOutline(face, static_cast<unsigned>(gid), reference));
        fonttest::OutlineCanvas canvas;
        // The decoder is addressed by a "CID:n" name. Its return value is not checked here, so the
        // outline difference alone decides the result.
        decoder.DrawGlyph(&canvas, TPDFMatrix{}, "CID:" + std::to_string(cid), 0, 0);
        const std::string difference = fonttest::CompareOutlines(canvas.outline, reference, 1.0);
        ++compared;
        if (!difference.empty() && ++failed <= 5)
            ADD_FAILURE() << "CID " << cid << ": " << difference;
    }
    FT_Done_Face(face);
    // More than 500 samples needs roughly 48,500 glyphs (500 × 97), which only a large CJK font
    // has.
    EXPECT_GT(compared, 500);
    EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace pdf
