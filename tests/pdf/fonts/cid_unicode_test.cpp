// CID widths from W arrays and the built-in table, vertical metrics from W2 and DW2; ToUnicode
// CMaps.

#include <gtest/gtest.h>

#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/to_unicode_cmap.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"

namespace pdf {
namespace {

struct WidthCase {
    const char *w;
    std::vector<std::pair<std::uint32_t, int>> widths;  // CID, expected width (default 1000)
};

TEST(CIDWidths, WArrays) {
    const WidthCase cases[] = {
        {"[1 [500 600] 10 20 250]", {{1, 500}, {2, 600}, {3, 1000}, {10, 250}, {20, 250}, {21, 1000}, {0, 1000}}},
        {"[1 /X 2]", {{1, 1000}, {2, 1000}}},
        {"[5 9]", {{5, 1000}, {9, 1000}}},
        {"[5 9 300 7 [400]]", {{5, 300}, {7, 300}, {10, 1000}}},  // the first run wins
        {"[2 [100 /x 300]]", {{2, 100}, {3, 1000}, {4, 300}}},   // non-numbers are skipped
        {"[0 4294967295 7]", {{0, 7}, {4000000000u, 7}}},          // a huge run is one entry
        {"[-1 5 7 3 [8]]", {{3, 1000}}},                            // a negative CID ends the reading
        {"[1 2 499.5 3 [500.5]]", {{1, 500}, {3, 500}}},            // rounded half to even
        {"[10 [1] 1 [2] 5 [3]]", {{10, 1}, {1, 2}, {5, 3}}},        // out of order
    };
    TPDFStructure s;
    for (const auto &c : cases) {
        const auto *w = pdf_cast<TPDFArray>(s.ParseObject(c.w));
        ASSERT_NE(w, nullptr) << c.w;
        const auto widths = ParseCIDWidths(*w, 1000);
        for (const auto &[cid, width] : c.widths)
            EXPECT_EQ(widths->Width(cid), width) << c.w << " CID " << cid;
    }
}

struct VerticalCase {
    const char *w2, *dw2;
    std::uint32_t cid;
    double w0;
    TPDFCIDVerticalMetrics::Metrics metrics;
};

TEST(CIDWidths, VerticalMetrics) {
    const VerticalCase cases[] = {
        // No W2 or DW2: the defaults, vx half the horizontal width.
        {"null", "null", 5, 1000, {-1000, 500, 880}},
        {"null", "[900 -800]", 5, 400, {-800, 200, 900}},
        {"null", "[900]", 5, 400, {-1000, 200, 880}},  // a DW2 of one number is no DW2
        // Both W2 forms; the first run holding a CID wins.
        {"[2 [-600 100 700 -500 50 600]]", "null", 3, 1000, {-500, 50, 600}},
        {"[2 4 -600 100 700 3 [-1 2 3]]", "null", 3, 1000, {-600, 100, 700}},
        // A run cut short ends the reading; what came before stays.
        {"[2 [-600 100 700] 5 9 -1]", "null", 6, 1000, {-1000, 500, 880}},
        {"[2 [-600 100 700] 5 9 -1]", "null", 2, 1000, {-600, 100, 700}},
        {"[/x 2 [-600 100 700]]", "null", 2, 1000, {-1000, 500, 880}},
    };
    TPDFStructure s;
    for (const auto &c : cases) {
        const auto metrics = ParseCIDVerticalMetrics(pdf_cast<TPDFArray>(s.ParseObject(c.w2)),
                                                     pdf_cast<TPDFArray>(s.ParseObject(c.dw2)));
        const auto m = metrics->Find(c.cid, c.w0);
        EXPECT_EQ(m.advance, c.metrics.advance) << c.w2 << " " << c.dw2;
        EXPECT_EQ(m.vx, c.metrics.vx) << c.w2 << " " << c.dw2;
        EXPECT_EQ(m.vy, c.metrics.vy) << c.w2 << " " << c.dw2;
    }
}

TEST(CIDWidths, BuiltinTable) {
    const auto widths = LoadBuiltinCIDWidths(GetHeiseiWidthTable(), 1000);
    EXPECT_EQ(widths->Width(32), 278);
    EXPECT_EQ(widths->Width(33), 278);
    EXPECT_EQ(widths->Width(34), 355);
    EXPECT_EQ(widths->Width(0xFF61), 500);  // halfwidth forms
    EXPECT_EQ(widths->Width(0xFF21), 1000);
    EXPECT_EQ(widths->Width(0x4E00), 1000);  // not in the table: the default
    // Partial blocks are ignored.
    EXPECT_TRUE(LoadBuiltinCIDWidths(GetHeiseiWidthTable().substr(0, 512), 7)->Ranges().empty());
}

std::string cmap(const std::string &body, const std::string &space = "<00> <FF>") {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n" + space +
           "\nendcodespacerange\n" + body + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

struct CMapCase {
    std::string text;
    std::vector<std::pair<std::uint32_t, std::string>> texts;  // code, expected UTF-8 text
};

TEST(ToUnicode, Tables) {
    const CMapCase cases[] = {
        {cmap("1 beginbfrange <0020> <007E> <0020> endbfrange"), {{32, " "}, {65, "A"}, {126, "~"}, {127, ""}}},
        // bfchar entries win over bfrange ones wherever they stand.
        {cmap("1 beginbfchar <0041> <00C4> endbfchar 1 beginbfrange <0041> <0042> <0061> endbfrange"),
         {{65, "\xC3\x84"}, {66, "b"}}},
        // Among ranges the later wins.
        {cmap("2 beginbfrange <41> <45> <0061> <43> <43> <0058> endbfrange"), {{65, "a"}, {67, "X"}, {68, "d"}}},
        // Array targets, one per code.
        {cmap("1 beginbfrange <01> <03> [<0041> <00660069> <D83DDE00>] endbfrange"),
         {{1, "A"}, {2, "fi"}, {3, "\xF0\x9F\x98\x80"}, {4, ""}}},
        // A ligature and a surrogate pair as bfchar targets; two-byte codes.
        {cmap("2 beginbfchar <0102> <00660066> <0103> <D835DC00> endbfchar", "<0000> <FFFF>"),
         {{0x102, "ff"}, {0x103, "\xF0\x9D\x90\x80"}}},
        // A range counts up its last unit.
        {cmap("1 beginbfrange <0010> <0012> <00660030> endbfrange"), {{0x11, "f1"}, {0x12, "f2"}}},
        // endbfrange before beginbfrange: no bfrange section, bfchar still read.
        {cmap("endbfrange 1 beginbfrange <41> <41> <0061> endbfrange 1 beginbfchar <42> <0062> endbfchar"),
         {{65, ""}, {66, "b"}}},
        // Without code space nothing is read.
        {"1 beginbfchar <41> <0061> endbfchar", {{65, ""}}},
        {"endcodespacerange begincodespacerange <00> <FF> 1 beginbfchar <41> <0061> endbfchar", {{65, ""}}},
        {cmap("1 beginbfchar <41> <0061> endbfchar", "<zz> <FF>"), {{65, ""}}},
        // A malformed entry ends its section; the next section is read.
        {cmap("2 beginbfchar <41> <0061> <4x> <0062> <43> <0063> endbfchar 1 beginbfchar <44> <0064> endbfchar"),
         {{65, "a"}, {67, ""}, {68, "d"}}},
        // Hex digits with blanks, odd digit counts, comments and dictionaries are taken in stride.
        {cmap("% a comment <41> <0078>\n<< /A 1 >> 1 beginbfchar <4 1> <00 61> <5> <0062> endbfchar"),
         {{65, "a"}, {0x50, "b"}}},
        // A lone surrogate becomes the replacement character.
        {cmap("1 beginbfchar <41> <D800> endbfchar"), {{65, "\xEF\xBF\xBD"}}},
    };
    for (const auto &c : cases) {
        std::vector<TUnicodeRange> ranges;
        ParseToUnicodeCMap(c.text, ranges);
        const auto texts = MapUnicodeRanges(ranges);
        for (const auto &[code, text] : c.texts) {
            EXPECT_EQ(UnicodeOfCode(ranges, code), text) << c.text << " code " << code;
            if (code < 256) {
                EXPECT_EQ(texts[code], text) << c.text << " code " << code;
            }
        }
    }
}

TEST(ToUnicode, RangesAreCapped) {
    std::string body = "beginbfrange <0000> <FFFF> [";
    for (int i = 0; i < 70000; ++i)
        body += "<41>";
    body += "] endbfrange ";
    std::string many = "beginbfchar ";
    for (std::size_t i = 0; i < kMaxUnicodeRanges; ++i)
        many += "<01> <41> ";
    many += "endbfchar";
    std::vector<TUnicodeRange> ranges;
    ParseToUnicodeCMap(cmap(body + many, "<0000> <FFFF>"), ranges);
    EXPECT_EQ(ranges.size(), kMaxUnicodeRanges);
    EXPECT_EQ(UnicodeOfCode(ranges, 0xFFFF), "A");
    // A range as wide as the code space is one entry.
    ranges.clear();
    ParseToUnicodeCMap(cmap("beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange"), ranges);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(UnicodeOfCode(ranges, 1), "B");
}

}  // namespace
}  // namespace pdf
