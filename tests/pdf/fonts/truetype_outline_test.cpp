// TrueType outlines of installed DejaVu and Liberation fonts against FreeType's.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/truetype_outline.h"
#include "pdf/fonts/truetype_parser.h"
#include "support/test_support.h"

namespace pdf {
namespace {

const char *const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
};

class InstalledTrueType : public ::testing::TestWithParam<const char *> {};

TEST_P(InstalledTrueType, OutlinesMatchFreeType) {
    const std::filesystem::path file = GetParam();
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << file << " is not installed";
    const std::string data = testsupport::readFile(file);
    TPDFTrueTypeParser parser;
    parser.LoadFromText(data);
    fonttest::FreeTypeLibrary ft;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(ft.get(), file.c_str(), 0, &face), 0);
    ASSERT_EQ(parser.GetGlyphCount(), face->num_glyphs);
    TPDFTTHeader header;
    parser.GetHeader(header);
    EXPECT_EQ(header.head.unitsPerEm, face->units_per_EM);

    int failed = 0, composites = 0;
    for (int gid = 0; gid < parser.GetGlyphCount(); ++gid) {
        fonttest::Outline reference;
        ASSERT_TRUE(fonttest::FreeTypeOutline(face, static_cast<unsigned>(gid), reference));
        TPDFGenericShape shape;
        ASSERT_TRUE(AppendTrueTypeGlyph(parser, gid, TPDFMatrix{}, shape));
        fonttest::OutlineCanvas canvas;
        DrawShape(canvas, shape, TPDFMatrix{});
        composites += !parser.Glyph(gid)->components.empty();
        // FreeType keeps whole font units (implied mid points lose their half) and shifts a glyph
        // whose bounding box disagrees with its side bearing by that unit.
        const std::string difference = fonttest::CompareOutlines(canvas.outline, reference, 1.5);
        if (!difference.empty() && ++failed <= 5)
            ADD_FAILURE() << file.filename() << " glyph " << gid << ": " << difference;
        // Advances in thousandths of the em, as the font's hmtx gives them, rounded.
        if (gid < 50) {
            EXPECT_EQ(parser.GetAdvanceWidth(gid),
                      std::nearbyint(face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM)) << gid;
        }
    }
    EXPECT_EQ(failed, 0);
    EXPECT_GT(composites, 0);

    // Character maps give FreeType's glyph for every code of the Unicode subtable.
    const int unicode = parser.FindCmap(3, 1);
    ASSERT_GE(unicode, 0);
    TPDFTTEncodingRecord record;
    parser.GetCmap(unicode, record);
    ASSERT_EQ(record.codes.size(), record.glyphIds.size());
    for (std::size_t i = 0; i < record.codes.size(); ++i)
        ASSERT_EQ(record.glyphIds[i], FT_Get_Char_Index(face, record.codes[i])) << record.codes[i];
    // Post names.
    char name[64];
    for (int gid = 0; gid < std::min(parser.GetGlyphCount(), 300); ++gid)
        if (FT_Get_Glyph_Name(face, static_cast<FT_UInt>(gid), name, sizeof name) == 0 && name[0]) {
            EXPECT_EQ(parser.post.glyphNames[gid], name);
        }
    FT_Done_Face(face);
}

INSTANTIATE_TEST_SUITE_P(Fonts, InstalledTrueType, ::testing::ValuesIn(kFonts), [](const auto &info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    std::erase(name, '-');
    return name;
});

}  // namespace
}  // namespace pdf
