// The TrueType rasterizers: glyph look-up by name, outlines against FreeType, installed fonts,
// collections and the shared byte cache.

#include "pdf/fonts/truetype_rasterizer.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "pdf/fonts/font_test_support.h"
#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/truetype_builder.h"
#include "support/test_support.h"

namespace pdf {
namespace {

using fonttest::buildFont;
using fonttest::cmapTable;
using fonttest::FontParts;
using fonttest::put16;
using fonttest::simpleGlyph;

// Glyph g is a one-point contour at (g, 0), so the drawn move tells the glyph.
std::string numberedFont(int glyphs, std::vector<std::pair<std::string, std::string>> tables) {
    FontParts parts;
    for (int g = 0; g < glyphs; ++g) {
        std::string coordinates("\x33", 1);  // on the curve, x short positive, y same (0)
        coordinates += static_cast<char>(g);
        parts.glyphs.push_back(simpleGlyph({0}, coordinates));
    }
    parts.extra = std::move(tables);
    return buildFont(parts);
}

// Two cmap subtables in one table.
std::string twoMaps(const std::string &first, const std::string &second) {
    // Each cmapTable() is a table of one record (header 4 + record 8) followed by its subtable.
    std::string out;
    put16(out, 0);
    put16(out, 2);
    out += first.substr(4, 4);
    fonttest::put32(out, 20);
    out += second.substr(4, 4);
    fonttest::put32(out, static_cast<std::uint32_t>(20 + first.size() - 12));
    return out + first.substr(12) + second.substr(12);
}

int drawnGlyph(TPDFTrueTypeGlyphs &rasterizer, const std::string &name) {
    fonttest::OutlineCanvas canvas;
    EXPECT_TRUE(rasterizer.DrawGlyph(&canvas, TPDFMatrix{}, name, 0, 0));
    return canvas.outline.empty() ? -1 : static_cast<int>(canvas.outline[0].start[0]);
}

TEST(TrueTypeRasterizer, GlyphLookupOrder) {
    // (3,0) codes at F0xx, a (3,1) map and post names.
    std::string post;
    fonttest::put32(post, 0x00020000);
    post += std::string(28, '\0');
    put16(post, 8);
    for (int index : {0, 258, 259, 260, 261, 262, 263, 36})  // .notdef, 5 custom names, "A" of the Mac set
        put16(post, index);
    for (std::string name : {"alpha", "hnd", "bx", "qq", "twin", "twin"})
        post += static_cast<char>(name.size()) + name;
    const std::string symbolMap = cmapTable(3, 0, {{0x0041, 5}, {0xF041, 3}, {0xF141, 4}});
    const std::string unicodeMap = cmapTable(3, 1, {{0x0041, 2}, {0x03B1, 6}});
    TPDFTrueTypeRasterizer2 r;
    r.LoadFromData(numberedFont(8, {{"cmap", twoMaps(symbolMap, unicodeMap)}, {"post", post}}));
    ASSERT_EQ(r.Parser().GetGlyphCount(), 8);
    const std::pair<const char *, int> plain[] = {
        {"A", 2},        // the name's Unicode in (3,1)
        {"alpha", 6},    // (3,1) before the post names
        {"hnd", 2},      // post name
        {"twin", 6},     // the last glyph of the name
        {"GID:7", 7},    // a glyph index as it is
        {"GID:x", 0},
        {"CID:65", 0},   // codes are looked up only in symbolic fonts
        {"nosuch", 0},   // glyph 0
    };
    for (const auto &[name, glyph] : plain)
        EXPECT_EQ(r.GlyphIndexOf(name), glyph) << name;

    TPDFTrueTypeRasterizer2 s;
    s.SetFlags(4);
    EXPECT_TRUE(s.Symbolic);
    s.LoadFromData(numberedFont(8, {{"cmap", twoMaps(symbolMap, unicodeMap)}, {"post", post}}));
    const std::pair<const char *, int> symbolic[] = {
        {"CID:65", 4},   // low byte 0x41 in (3,0): the last such code wins
        {"CID:66", 0},
        {"GID:3", 3},    // never remapped through the low byte
        {"GID:65", 65},  // beyond the font: drawn as nothing
        {"A", 2},
    };
    for (const auto &[name, glyph] : symbolic)
        EXPECT_EQ(s.GlyphIndexOf(name), glyph) << name;
    EXPECT_EQ(drawnGlyph(s, "CID:65"), 4);
    EXPECT_EQ(drawnGlyph(s, "GID:65"), -1);
    EXPECT_EQ(drawnGlyph(s, "nosuch"), 0);
}

TEST(TrueTypeRasterizer, MacRomanMapOf256Codes) {
    std::vector<std::pair<int, int>> codes;
    for (int c = 0; c < 256; ++c)
        codes.push_back({c, c == 0xAE ? 3 : 1});  // 0xAE is "AE" in Mac Roman
    TPDFTrueTypeRasterizer2 exact;
    exact.LoadFromData(numberedFont(4, {{"cmap", cmapTable(1, 0, codes)}}));
    ASSERT_EQ(exact.Parser().cmap.records.at(0).codes.size(), 256u);
    EXPECT_EQ(exact.GlyphIndexOf("AE"), 3);
    EXPECT_EQ(exact.GlyphIndexOf("nosuch"), 0);
    // A map of another size is not taken as the Mac Roman set.
    codes.push_back({0x100, 2});
    TPDFTrueTypeRasterizer2 other;
    other.LoadFromData(numberedFont(4, {{"cmap", cmapTable(1, 0, codes)}}));
    ASSERT_EQ(other.Parser().cmap.records.at(0).codes.size(), 257u);
    EXPECT_EQ(other.GlyphIndexOf("AE"), 0);
}

TEST(TrueTypeRasterizer, EmptyFontDrawsNothing) {
    TPDFTrueTypeRasterizer2 r;
    fonttest::OutlineCanvas canvas;
    EXPECT_FALSE(r.DrawGlyph(&canvas, TPDFMatrix{}, "A", 0, 0));
    r.LoadFromData("not a font");
    EXPECT_FALSE(r.DrawGlyph(&canvas, TPDFMatrix{}, "A", 0, 0));
    EXPECT_TRUE(canvas.Calls().empty());
}

// Outlines of installed fonts through the rasterizer match FreeType's, scaled to 1000 units per
// em, shifted by (x, rise) and mapped through the matrix; composites included.
TEST(TrueTypeRasterizer, OutlinesMatchFreeType) {
    for (const char *path : {fonttest::kDejaVuSans, fonttest::kLiberationSerif}) {
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << path << " is not installed";
        TPDFTrueTypeRasterizer2 r;
        r.LoadFromData(testsupport::readFile(path));
        fonttest::FreeTypeLibrary ft;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(ft.get(), path, 0, &face), 0);
        const double scale = 1000.0 / face->units_per_EM;
        const TPDFMatrix matrix{0.012, 0, 0.003, -0.012, 100, 700};
        for (const char *name : {"A", "g", "Aacute", "ccedilla", "Ohungarumlaut", "adieresis", "uni01FA", "fi"}) {
            const FT_UInt glyph = FT_Get_Char_Index(face, GlyphNameToUnicode(name));
            if (glyph == 0)
                continue;
            EXPECT_EQ(r.GlyphIndexOf(name), static_cast<int>(glyph)) << path << " " << name;
            fonttest::Outline reference;
            ASSERT_TRUE(fonttest::FreeTypeOutline(face, glyph, reference));
            // FreeType's points through the same mapping.
            for (auto &contour : reference) {
                const auto map = [&](double *p) {
                    const TPDFPoint q = TransformPoint(matrix, {p[0] * scale + 50, p[1] * scale - 200});
                    p[0] = q.x;
                    p[1] = q.y;
                };
                map(contour.start);
                for (auto &segment : contour.segments)
                    for (int i = 0; i < segment.kind; ++i)
                        map(segment.pts[i]);
            }
            fonttest::OutlineCanvas canvas;
            r.DrawGlyph(&canvas, matrix, name, 50, -200);
            // FreeType takes the implied on-curve points in whole font units: half a unit apart.
            const double tolerance = 0.6 * scale * 0.0125;
            EXPECT_EQ(fonttest::CompareOutlines(fonttest::Normalized(canvas.outline), fonttest::Normalized(reference),
                                                tolerance),
                      "")
                << path << " " << name;
        }
        FT_Done_Face(face);
    }
}

TEST(TrueTypeRasterizer, InstalledFontAndFallback) {
    fonttest::FakeFontProvider provider;
    TPDFTrueTypeRasterizer2 r;
    r.GetFont().Name = "Times New Roman";
    r.GetFont().Bold = true;
    r.LoadInstalledFont(provider);
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"Times New Roman,Bold"}));
    EXPECT_GT(r.Parser().GetGlyphCount(), 100);
    TGlyphNames names;
    GetEncodingGlyphNames(WinAnsiEncoding, names);
    names[1] = "nosuchglyph";
    TGlyphWidths widths;
    widths.fill(-1);
    r.GetWidths(names, widths);
    EXPECT_EQ(widths['A'], 722);  // Times' A
    EXPECT_EQ(widths[' '], 250);
    EXPECT_EQ(widths[1], -1);

    // A family that is not there, or too large, falls back to Arial.
    for (const char *family : {"Nowhere", "Huge"}) {
        provider.requests.clear();
        provider.files["Huge"] = fonttest::kDejaVuSans;
        provider.sizes["Huge"] = TPDFTrueTypeGlyphs::kMaxInstalledFontBytes;
        TPDFTrueTypeRasterizer2 fallback;
        fallback.GetFont().Name = family;
        fallback.LoadInstalledFont(provider);
        EXPECT_EQ(provider.requests, (std::vector<std::string>{family, "Arial"}));
        EXPECT_EQ(fallback.GetFont().Name, "Arial");
        EXPECT_GT(fallback.Parser().GetGlyphCount(), 100);
    }
    // Without Arial too, nothing is drawn.
    provider.files.erase("Arial");
    TPDFTrueTypeRasterizer2 none;
    none.GetFont().Name = "Nowhere";
    none.LoadInstalledFont(provider);
    EXPECT_FALSE(none.DrawGlyph(nullptr, TPDFMatrix{}, "A", 0, 0));
}

TEST(TrueTypeRasterizer, OutlineBuiltOncePerName) {
    if (!std::filesystem::exists(fonttest::kDejaVuSans))
        GTEST_SKIP();
    TPDFTrueTypeRasterizer2 r;
    r.LoadFromData(testsupport::readFile(fonttest::kDejaVuSans));
    fonttest::OutlineCanvas small, large;
    r.DrawGlyph(&small, {0.01, 0, 0, 0.01, 0, 0}, "B", 0, 0);
    r.DrawGlyph(&large, {0.02, 0, 0, 0.02, 0, 0}, "B", 0, 0);
    ASSERT_FALSE(small.outline.empty());
    EXPECT_DOUBLE_EQ(large.outline[0].start[0], 2 * small.outline[0].start[0]);
}

TEST(SimpleTrueTypeRasterizer, CharactersOfAnInstalledFont) {
    if (!std::filesystem::exists(fonttest::kIPAGothic))
        GTEST_SKIP() << "fonts-ipafont-gothic is not installed";
    fonttest::FakeFontProvider provider;
    TPDFSimpleTrueTypeRasterizer r;
    r.GetFont().Name = "MS UI Gothic";
    r.LoadInstalledFont(provider);
    fonttest::OutlineCanvas canvas;
    EXPECT_FALSE(r.DrawGlyph(&canvas, TPDFMatrix{}, "space", 0, 0));
    EXPECT_FALSE(r.DrawGlyph(&canvas, TPDFMatrix{}, "CID:0", 0, 0));
    EXPECT_TRUE(canvas.outline.empty());
    EXPECT_TRUE(r.DrawGlyph(&canvas, TPDFMatrix{}, "CID:26085", 0, 0));  // U+65E5
    EXPECT_FALSE(canvas.outline.empty());
    // The outline is at 1000 units per em: the ideograph fills most of the em.
    double top = 0;
    for (const auto &contour : canvas.outline)
        top = std::max(top, contour.start[1]);
    EXPECT_GT(top, 600);
    EXPECT_LT(top, 1000);
    fonttest::OutlineCanvas latin;
    EXPECT_TRUE(r.DrawGlyph(&latin, TPDFMatrix{}, "GID:65", 0, 0));
    EXPECT_FALSE(latin.outline.empty());
}

// A collection of two faces, made from two font files.
std::string makeCollection(const std::string &a, const std::string &b) {
    std::string out = "ttcf";
    fonttest::put32(out, 0x00010000);
    fonttest::put32(out, 2);
    const std::uint32_t first = 20;
    fonttest::put32(out, first);
    fonttest::put32(out, static_cast<std::uint32_t>(first + a.size()));
    // Each face's table offsets move by where the face lands.
    const auto shifted = [](std::string font, std::uint32_t by) {
        const std::size_t tables = static_cast<unsigned char>(font[4]) << 8 | static_cast<unsigned char>(font[5]);
        for (std::size_t t = 0; t < tables; ++t) {
            std::size_t at = 12 + 16 * t + 8;
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v = v << 8 | static_cast<unsigned char>(font[at + i]);
            v += by;
            for (int i = 0; i < 4; ++i)
                font[at + i] = static_cast<char>(v >> (24 - 8 * i));
        }
        return font;
    };
    return out + shifted(a, first) + shifted(b, static_cast<std::uint32_t>(first + a.size()));
}

TEST(InstalledFontCache, CollectionFacesStandAlone) {
    if (!std::filesystem::exists(fonttest::kLiberationMono) || !std::filesystem::exists(fonttest::kDejaVuSans))
        GTEST_SKIP();
    const std::string mono = testsupport::readFile(fonttest::kLiberationMono);
    const std::string sans = testsupport::readFile(fonttest::kDejaVuSans);
    const std::string collection = makeCollection(mono, sans);
    TPDFTrueTypeParser whole, second;
    whole.LoadFromText(collection, 1);
    const std::string face = platform::ExtractCollectionFace(collection, 1);
    ASSERT_EQ(face.substr(0, 4), std::string("\0\1\0\0", 4));
    second.LoadFromText(face);
    EXPECT_EQ(second.GetGlyphCount(), whole.GetGlyphCount());
    TPDFTrueTypeParser original;
    original.LoadFromText(sans);
    EXPECT_EQ(second.GetGlyphCount(), original.GetGlyphCount());
    EXPECT_EQ(second.post.glyphNames, original.post.glyphNames);
    EXPECT_EQ(platform::ExtractCollectionFace(collection, 2), "");
    EXPECT_EQ(platform::ExtractCollectionFace(collection.substr(0, 100), 1), "");
    EXPECT_EQ(platform::ExtractCollectionFace(mono, 0), mono);
}

TEST(InstalledFontCache, BytesAreReadOnceAndShared) {
    platform::TInstalledFontCache cache;
    const auto first = cache.TrueTypeFontData({"Arial"}, 1u << 30);
    if (!first)
        GTEST_SKIP() << "no installed TrueType font";
    EXPECT_EQ(first->substr(0, 4), std::string("\0\1\0\0", 4));
    std::shared_ptr<const std::string> fromThreads[4];
    {
        std::vector<std::thread> threads;
        for (auto &result : fromThreads)
            threads.emplace_back([&] { result = cache.TrueTypeFontData({"Arial"}, 1u << 30); });
        for (auto &t : threads)
            t.join();
    }
    for (const auto &result : fromThreads)
        EXPECT_EQ(result.get(), first.get());
    EXPECT_EQ(cache.TrueTypeFontData({"Arial"}, first->size() - 1), nullptr);
    // Only TrueType outlines are offered, also where the family's own files are CFF.
    const auto nimbus = cache.TrueTypeFontData({"Nimbus Sans"}, 1u << 30);
    if (nimbus) {
        EXPECT_NE(nimbus->substr(0, 4), "OTTO");
    }
    // The provider parses once too, and lists the Windows families of installed stand-ins.
    TSystemFontProvider provider(cache);
    platform::TFont font;
    font.Name = "Arial";
    const auto parsed = provider.TrueTypeFont(font, 1u << 30);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed, provider.TrueTypeFont(font, 1u << 30));
    const auto &families = provider.Families();
    EXPECT_NE(std::find(families.begin(), families.end(), "Default"), families.end());
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(), [](const std::string &a, const std::string &b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    if (std::filesystem::exists(fonttest::kLiberationSans)) {
        EXPECT_NE(std::find(families.begin(), families.end(), "Arial"), families.end());
    }
    EXPECT_EQ(std::find(families.begin(), families.end(), "Nimbus Sans"), families.end());
}

}  // namespace
}  // namespace pdf
