// CJK fonts that are not embedded: the installed face chosen by collection, name and flags, the
// glyph of a CID found through its Unicode value, and the face's vertical forms in vertical
// writing (on the Noto CJK faces the fonts package installs).

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/fonts/cid_substitute.h"
#include "pdf/fonts/font_test_support.h"
#include "pdf/fonts/opentype_face.h"
#include "support/test_support.h"

namespace pdf {
namespace {

struct FaceCase {
    const char *ordering, *name;
    int flags;
    double weight;
    const char *family, *generic, *language;
    bool bold;
};

TEST(CJKFaces, ChosenByCollectionNameAndFlags) {
    const FaceCase cases[] = {
        {"Japan1", "Ryumin-Light", 4, 0, "Noto Serif CJK JP", "serif", "ja", false},
        {"Japan1", "GothicBBB-Medium", 6, 0, "Noto Sans CJK JP", "sans-serif", "ja", false},  // the name wins
        {"Japan1", "HeiseiMin-W3", 0, 0, "Noto Serif CJK JP", "serif", "ja", false},
        {"Japan1", "HeiseiKakuGo-W5", 0, 0, "Noto Sans CJK JP", "sans-serif", "ja", false},
        {"Japan1", "MS-Mincho,Bold", 0, 0, "Noto Serif CJK JP", "serif", "ja", true},
        {"Japan1", "KozGoPr6N-Bold", 0, 0, "Noto Sans CJK JP", "sans-serif", "ja", true},
        {"GB1", "STSong-Light", 0, 0, "Noto Serif CJK SC", "serif", "zh-cn", false},
        {"GB1", "SimHei", 2, 0, "Noto Sans CJK SC", "sans-serif", "zh-cn", false},
        {"CNS1", "MSung-Light", 0, 0, "Noto Serif CJK TC", "serif", "zh-tw", false},
        {"CNS1", "MHei-Medium", 0, 700, "Noto Sans CJK TC", "sans-serif", "zh-tw", true},
        {"Korea1", "HYSMyeongJo-Medium", 0, 0, "Noto Serif CJK KR", "serif", "ko", false},
        {"Korea1", "HYGoThic-Medium", 0, 0, "Noto Sans CJK KR", "sans-serif", "ko", false},
        // A name that tells nothing: the descriptor's serif flag.
        {"Korea1", "ABCDEF+Font1", 2, 0, "Noto Serif CJK KR", "serif", "ko", false},
        {"Korea1", "ABCDEF+Font1", 32, 0, "Noto Sans CJK KR", "sans-serif", "ko", false},
    };
    for (const auto &c : cases) {
        const auto face = ChooseCJKFace(c.ordering, c.name, c.flags, c.weight);
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(face->family, c.family) << c.name;
        EXPECT_EQ(face->generic, c.generic) << c.name;
        EXPECT_EQ(face->language, c.language) << c.name;
        EXPECT_EQ(face->bold, c.bold) << c.name;
    }
    for (const char *ordering : {"Identity", "Japan2", "", "UCS"})
        EXPECT_FALSE(ChooseCJKFace(ordering, "Ryumin-Light", 0, 0)) << ordering;
}

class NotoFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto table = std::string(TCIDResources::kDefaultFolder) + "/cidToUnicode/Adobe-Japan1";
        if (!std::filesystem::exists(fonttest::kNotoSerifCJK) || !std::filesystem::exists(table))
            GTEST_SKIP() << "Noto CJK or poppler-data is not installed";
        file = std::make_shared<const std::string>(testsupport::readFile(fonttest::kNotoSerifCJK));
        face = {file, *file, 0};
        japan1 = TCIDResources::Process().CIDUnicode("Japan1");
        ASSERT_NE(japan1, nullptr);
    }
    std::shared_ptr<const std::string> file;
    TInstalledFace face;
    std::shared_ptr<const TCIDUnicode> japan1;
};

TEST_F(NotoFaceTest, CharactersAndVerticalForms) {
    const TOpenTypeFace tables(*file, 0);
    EXPECT_TRUE(tables.CFFOutlines());
    EXPECT_FALSE(tables.CFFTable().empty());
    const std::uint16_t comma = tables.Glyph(U'\u3001'), sun = tables.Glyph(U'\u65E5');
    ASSERT_NE(comma, 0);
    ASSERT_NE(sun, 0);
    EXPECT_NE(tables.Glyph(U'\U00020B9F'), 0);  // beyond the basic plane (format 12)
    EXPECT_EQ(tables.Glyph(U'\U0010FFFD'), 0);
    // The ideographic comma has a vertical form; an ideograph stands as it is.
    EXPECT_NE(tables.VerticalForm(comma), comma);
    EXPECT_EQ(tables.VerticalForm(tables.VerticalForm(comma)), tables.VerticalForm(comma));
    EXPECT_EQ(tables.VerticalForm(sun), sun);
    // The Korean face of the collection has its own map; a face the collection does not have,
    // and a file that is no font, have no characters.
    EXPECT_NE(TOpenTypeFace(*file, 1).Glyph(U'\uD55C'), 0);
    EXPECT_EQ(TOpenTypeFace(*file, 9).Glyph(U'A'), 0);
    EXPECT_EQ(TOpenTypeFace("not a font").Glyph(U'A'), 0);
}

TEST_F(NotoFaceTest, CIDsDrawnThroughTheirUnicodeValues) {
    TPDFCIDSubstitute substitute(japan1, face);
    ASSERT_TRUE(substitute.HasOutlines());
    const TOpenTypeFace tables(*file, 0);
    // CID 843 is "a" in hiragana, CID 634 the ideographic comma.
    const std::string hiragana = substitute.FaceGlyphName("GID:843"), comma = substitute.FaceGlyphName("CID:634");
    EXPECT_EQ(hiragana, "CID:" + std::to_string(tables.Glyph(U'\u3042')));
    EXPECT_EQ(comma, "CID:" + std::to_string(tables.Glyph(U'\u3001')));
    EXPECT_GT(substitute.OutlineCost("GID:843", {10, 0, 0, 10, 0, 0}, 1000, 1000).segments, 0u);
    // Vertical writing takes the face's vertical forms, where it has them.
    substitute.SetVertical(true);
    const std::string verticalComma = substitute.FaceGlyphName("GID:634");
    EXPECT_EQ(verticalComma, "CID:" + std::to_string(tables.VerticalForm(tables.Glyph(U'\u3001'))));
    EXPECT_NE(verticalComma, comma);
    EXPECT_EQ(substitute.FaceGlyphName("GID:843"), "CID:" + std::to_string(tables.VerticalForm(tables.Glyph(U'\u3042'))));
    EXPECT_EQ(substitute.FaceGlyphName("GID:3284"), "CID:" + std::to_string(tables.Glyph(U'\u65E5')));
    // CID 0, CIDs past the collection and names that are no CIDs draw nothing.
    for (const char *name : {"GID:0", "GID:99999", "GID:", "A", "uni3042"}) {
        EXPECT_EQ(substitute.FaceGlyphName(name), "") << name;
        EXPECT_FALSE(substitute.DrawGlyph(nullptr, {}, name, 0, 0)) << name;
    }
    // A face without outlines.
    const std::string_view notAFont = "not a font";
    EXPECT_FALSE(TPDFCIDSubstitute(japan1, TInstalledFace{nullptr, notAFont, 0}).HasOutlines());
}

}  // namespace
}  // namespace pdf
