/*
 * Tests TPDFPageTree over object tables built in memory with ObjectTable. It covers finding pages
 * by index in flat, nested, deep and broken trees, and choosing or appending the content stream
 * that a selected page is written to. It also covers finding or making a page's resources. Other
 * tests check TPDFPainter's number formatting, content text and change callback, as well as the
 * standard-font width tables and font dictionary. ObjectTable numbers newly registered objects
 * from 1000, so a test can see when selection added a stream and which number that stream
 * received.
 */
#include "pdf/document/page_tree.h"
#include "pdf/document/standard_font.h"
#include "pdf/fonts/standard_font_data.h"

#include "object_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace pdf;

namespace {

// Page objects 100 + i for i = 1..n.
void addPages(ObjectTable &t, int n, int parent) {
    for (int i = 1; i <= n; ++i)
        t.add(100 + i, "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Resources << >> >>");
}

// kidsOf(2, 4) gives "[102 0 R 103 0 R 104 0 R ]", the same numbering addPages uses.
std::string kidsOf(int from, int to) {
    std::string kids;
    for (int i = from; i <= to; ++i)
        kids += std::to_string(100 + i) + " 0 R ";
    return "[" + kids + "]";
}

}  // namespace

// Indexes are 1-based, so 0 and Count+1 both give null.
TEST(PageTree, FlatTreeFindsKidByIndex) {
    ObjectTable t;
    addPages(t, 3, 1);
    t.add(1, "<< /Type /Pages /Count 3 /Kids " + kidsOf(1, 3) + " >>");
    TPDFPageTree tree(t.dict(1));
    EXPECT_EQ(tree.GetPageCount(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(tree.FindPage(n), t.objects[100 + n]) << n;
    EXPECT_EQ(tree.FindPage(0), nullptr);
    EXPECT_EQ(tree.FindPage(4), nullptr);
}

TEST(PageTree, NestedTreeWalk) {
    ObjectTable t;
    addPages(t, 7, 2);
    // Root: page 1, node A (pages 2..4), node B (with node C: pages 5..6), page 7.
    t.add(1, "<< /Type /Pages /Count 7 /Kids [101 0 R 2 0 R 3 0 R 107 0 R] >>");
    t.add(2, "<< /Type /Pages /Count 3 /Kids " + kidsOf(2, 4) + " >>");
    // Node 3 holds only node 4, so pages 5 and 6 sit two levels below the root.
    t.add(3, "<< /Type /Pages /Count 2 /Kids [4 0 R] >>");
    t.add(4, "<< /Type /Pages /Count 2 /Kids " + kidsOf(5, 6) + " >>");
    TPDFPageTree tree(t.dict(1));
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(tree.FindPage(n), t.objects[100 + n]) << n;
}

TEST(PageTree, DeepTree) {
    ObjectTable t;
    addPages(t, 1, 40);
    // Objects 1..39 each have the next level as their only kid, and node 40 holds page 101, so the
    // page lies 40 nodes down.
    for (int level = 1; level < 40; ++level)
        t.add(level, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(level + 1) + " 0 R] >>");
    t.add(40, "<< /Type /Pages /Count 1 /Kids [101 0 R] >>");
    // Count 1 with one kid is the flat case; make the root disagree so the walk runs.
    t.dict(1)->SetValue("Kids", t.s.ParseObject("[2 0 R 2 0 R]"));
    TPDFPageTree tree(t.dict(1));
    EXPECT_EQ(tree.FindPage(1), t.objects[101]);
}

// Each case has page 101 as a real page, yet the asked index must end in null rather than in a
// loop or a read past the kids. The huge count sits at the 32-bit maximum, and the index asked is
// 2000000000.
TEST(PageTree, LoopsAndLyingCountsEnd) {
    struct Case {
        const char *name;
        std::map<int, std::string> objects;
        int page;
    };
    const Case cases[] = {
        {"node is its own kid", {{1, "<< /Type /Pages /Count 5 /Kids [2 0 R] >>"}, {2, "<< /Type /Pages /Count 5 /Kids [2 0 R 101 0 R] >>"}}, 3},
        {"kid points at the root", {{1, "<< /Type /Pages /Count 4 /Kids [2 0 R 101 0 R] >>"}, {2, "<< /Type /Pages /Count 9 /Kids [1 0 R] >>"}}, 2},
        {"count larger than the pages", {{1, "<< /Type /Pages /Count 9 /Kids [2 0 R] >>"}, {2, "<< /Type /Pages /Count 9 /Kids [101 0 R] >>"}}, 2},
        {"huge count", {{1, "<< /Type /Pages /Count 2147483647 /Kids [101 0 R] >>"}}, 2000000000},
        {"kids not an array", {{1, "<< /Type /Pages /Count 2 /Kids 5 >>"}}, 1},
        {"flat kid that is no page", {{1, "<< /Type /Pages /Count 1 /Kids [2 0 R] >>"}, {2, "<< /Type /Pages /Count 1 /Kids [101 0 R] >>"}}, 1},
    };
    for (const Case &c : cases) {
        ObjectTable t;
        addPages(t, 1, 1);
        for (const auto &[n, text] : c.objects)
            t.add(n, text);
        TPDFPageTree tree(t.dict(1));
        EXPECT_EQ(tree.FindPage(c.page), nullptr) << c.name;
    }
}

// Node 2 claims five pages but holds two. Page 2 is still found, and page 3 gives null instead of
// any other object.
TEST(PageTree, WrongCountOfOneNodeFindsOnlyRealPages) {
    ObjectTable t;
    addPages(t, 2, 2);
    t.add(1, "<< /Type /Pages /Count 5 /Kids [2 0 R] >>");
    t.add(2, "<< /Type /Pages /Count 5 /Kids " + kidsOf(1, 2) + " >>");
    TPDFPageTree tree(t.dict(1));
    EXPECT_EQ(tree.FindPage(2), t.objects[102]);
    EXPECT_EQ(tree.FindPage(3), nullptr);
}

TEST(PageTree, ContentStreamsOfTheSelectedPage) {
    struct Case {
        const char *name;
        std::string contents;  // the page's Contents entry, empty for none
        std::string last;      // object 50 (referenced by the contents)
        bool appended;         // a new stream appended on selection
    };
    // big holds exactly kMaxContinuedStream bytes. The stream data is the text after the
    // dictionary, so the "at the limit" case has data of exactly that length and "above" has one
    // byte more.
    const std::string big(TPDFPageTree::kMaxContinuedStream, 'x');
    const Case cases[] = {
        {"no contents", "", "", true},
        {"marked last stream", "[50 0 R]", "<< /LC /zTRW >>", false},
        {"unmarked last stream", "[50 0 R]", "<< >>", true},
        {"reference to a stream", "50 0 R", "<< /LC /zTRW >>", false},
        {"marked stream at the limit", "[50 0 R]", "<< /LC /zTRW >>" + big, false},
        {"marked stream above the limit", "[50 0 R]", "<< /LC /zTRW >>" + big + "x", true},
    };
    for (const Case &c : cases) {
        ObjectTable t;
        t.add(1, "<< /Type /Pages /Count 1 /Kids [2 0 R] >>");
        t.add(2, "<< /Type /Page /Parent 1 0 R" + (c.contents.empty() ? "" : " /Contents " + c.contents) + " >>");
        if (!c.last.empty()) {
            // c.last is dictionary text followed by stream data; splitting after the first ">>"
            // separates the two.
            const std::size_t end = c.last.find(">>") + 2;
            auto *dict = pdf_cast<TPDFDictionary>(t.s.ParseObject(c.last.substr(0, end)));
            TPDFStream *stream = t.s.NewStream(c.last.substr(end));
            stream->SetDictionary(*dict);
            t.objects[50] = stream;
        }
        TPDFPageTree tree(t.dict(1));
        const std::size_t before = c.contents.empty() ? 0 : 1;
        // The list holds the page's existing stream when Contents is given, plus one more if a
        // stream was appended. The cases show that a stream is continued only when it carries the
        // LC marker and its data is no longer than kMaxContinuedStream.
        ASSERT_EQ(tree.ContentStreams().size(), before + (c.appended ? 1 : 0)) << c.name;
        // The stream index points just past the last listed stream.
        EXPECT_EQ(tree.StreamIndex(), static_cast<int>(tree.ContentStreams().size())) << c.name;
        // After selection Contents is an array, even when it began as a single reference or was
        // absent.
        auto *contents = pdf_cast<TPDFArray>(t.dict(2)->GetValue("Contents"));
        ASSERT_NE(contents, nullptr) << c.name;
        // Selecting again continues the stream chosen the first time.
        const std::size_t objects = t.objects.size();
        tree.SelectPage(1);
        // An unchanged object count shows that selecting again registers no second stream.
        EXPECT_EQ(t.objects.size(), objects) << c.name;
        EXPECT_EQ(tree.ContentStreams().size(), before + (c.appended ? 1 : 0)) << c.name;
    }
}

// Object 7 is a string, so its slot in Contents gets a new stream, registered as 1000, the first
// number ObjectTable hands out. The marked stream 50 stays last, and its text "q Q" is loaded into
// the painter.
TEST(PageTree, ContentItemThatIsNoStreamIsReplaced) {
    ObjectTable t;
    t.add(1, "<< /Type /Pages /Count 1 /Kids [2 0 R] >>");
    t.add(2, "<< /Type /Page /Parent 1 0 R /Contents [7 0 R 50 0 R] >>");
    t.add(7, "(not a stream)");
    TPDFStream *marked = t.s.NewStream("q Q");
    marked->Dictionary().SetValue("LC", t.s.NewName("zTRW"));
    t.objects[50] = marked;
    TPDFPageTree tree(t.dict(1));
    ASSERT_EQ(tree.ContentStreams().size(), 2u);
    EXPECT_EQ(tree.ContentStreams()[1], marked);
    EXPECT_EQ(tree.Painter().GetContent(), "q Q \n");
    EXPECT_EQ(t.dict(2)->GetValue("Contents")->GetAsText(), "[ 1000 0 R 50 0 R ]");
}

TEST(PageTree, ResourcesInheritedFromTheParentNode) {
    ObjectTable t;
    addPages(t, 2, 2);
    // Page 101 is replaced by a page without Resources, so the lookup must use parent node 2's
    // dictionary.
    t.objects[101] = t.s.ParseObject("<< /Type /Page >>");
    t.add(1, "<< /Type /Pages /Count 2 /Kids [2 0 R] >>");
    t.add(2, "<< /Type /Pages /Count 2 /Kids " + kidsOf(1, 2) + " /Resources << /ProcSet [/PDF] >> >>");
    TPDFPageTree tree(t.dict(1));
    TPDFDictionary *resources = tree.GetResources();
    EXPECT_EQ(resources, t.dict(2)->GetValue("Resources"));
    // A page without Resources anywhere gets its own.
    t.dict(2)->RemoveKey("Resources");
    // Once no Resources exist anywhere on the way up, GetResources makes a dictionary and stores
    // it on the page itself.
    TPDFDictionary *made = tree.GetResources();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(t.dict(101)->GetValue("Resources"), made);
}

TEST(Painter, Texts) {
    TPDFStructure s;
    TPDFFont font(s, "TarnwellF0123abcd");
    TPDFPainter painter;
    EXPECT_EQ(painter.GetContent(), "\n");
    EXPECT_EQ(painter.StateTextOf(TPDFPainter::stFillColor), "0 0 0 rg");
    EXPECT_EQ(painter.StateTextOf(TPDFPainter::stDash), "[] 0 d");
    EXPECT_EQ(painter.StateTextOf(TPDFPainter::stSpacing), "0 Tw 0 Tc");
    EXPECT_EQ(painter.StateTextOf(TPDFPainter::stGrayFill), "0.5 0.5 0.5 rg");
    // A font size of 0 gives size 1.
    painter.SetFont(&font, 0);
    EXPECT_EQ(painter.FontSize(), 1);
    EXPECT_EQ(painter.FontText(), "/TarnwellF0123abcd 1 Tf");
    painter.SetFont(&font, 12.5);
    EXPECT_EQ(painter.FontText(), "/TarnwellF0123abcd 12.5 Tf");
    EXPECT_DOUBLE_EQ(painter.SizeLength(), 12.5 * 6.25 / 100);
    EXPECT_EQ(painter.FormatNumber(2.0), "2 ");
    EXPECT_EQ(painter.FormatNumber(0.12345), "0.1234 ");  // cut, not rounded
    EXPECT_EQ(painter.FormatNumber(-0.00001), "0 ");
    // Set content is followed by a space before the closing line end, while empty content leaves
    // only the line end.
    painter.SetContent("q");
    EXPECT_EQ(painter.GetContent(), "q \n");
    painter.SetContent("");
    EXPECT_EQ(painter.GetContent(), "\n");
    int calls = 0;
    painter.SetChangeCallback([&calls] { ++calls; });
    // Write adds the separator after the text. Only the first write reaches the callback, because
    // the second one happens while the painter is suspended, yet both writes land in the content.
    painter.Write("BT", ' ');
    painter.Suspend();
    painter.Write("ET", 0);
    painter.Resume();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(painter.GetContent(), "BT ET\n");
}

TEST(StandardFonts, WidthTables) {
    // Tables are indexed by code minus 24, the first code they cover.
    TStandardWidthTable w{};
    GetStandardWidthTable(2, w, 5);  // Helvetica, WinAnsiEncoding
    EXPECT_EQ(w[32 - 24], 278);
    EXPECT_EQ(w[160 - 24], 278);
    EXPECT_EQ(w['A' - 24], 667);
    EXPECT_EQ(w[24 - 24], 0);  // no glyph
    GetStandardWidthTable(1, w, 5);  // MacRoman: 202 is the no-break space
    EXPECT_EQ(w[202 - 24], 278);
    // In fonts 1..4 every code has width 0 or 600 under each encoding, so these fonts are
    // fixed-width.
    for (int font = 1; font <= 4; ++font)
        for (int encoding = 0; encoding <= 3; ++encoding) {
            GetStandardWidthTable(encoding, w, font);
            for (int code = 24; code <= 255; ++code)
                EXPECT_TRUE(w[code - 24] == 0 || w[code - 24] == 600) << font << " " << encoding << " " << code;
            EXPECT_EQ(w['a' - 24], 600);
        }
    GetStandardWidthTable(2, w, 9);  // Times-Roman
    EXPECT_EQ(w['W' - 24], 944);
}

namespace {

// code -> width of an installed URW AFM file.
std::map<int, int> afmWidths(const std::string &file) {
    // Reads "C code ; WX width" lines. Entries with code -1, which AFM uses for unencoded glyphs,
    // are skipped.
    std::map<int, int> widths;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        int code = 0, width = 0;
        if (std::sscanf(line.c_str(), "C %d ; WX %d", &code, &width) == 2 && code >= 0)
            widths[code] = width;
    }
    return widths;
}

}  // namespace

TEST(StandardFonts, SymbolAndDingbatsWidthsMatchTheAFMFiles) {
    const struct {
        int font;
        const char *afm;
    } fonts[] = {{13, "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.afm"},
                 {14, "/usr/share/fonts/type1/urw-base35/D050000L.afm"}};
    for (const auto &f : fonts) {
        const auto afm = afmWidths(f.afm);
        // A missing AFM file gives an empty map, and this check stops the test there instead of
        // comparing against nothing.
        ASSERT_GT(afm.size(), 180u) << f.afm;
        TSymbolWidthTable w{};
        LoadSymbolWidths(w, f.font);
        TStandardWidthTable table{};
        GetStandardWidthTable(2, table, f.font);
        for (int code = 32; code <= 254; ++code) {
            const auto it = afm.find(code);
            EXPECT_EQ(w[code - 32], it == afm.end() ? 0 : it->second) << f.font << " " << code;
            // The standard table agrees with the symbol table, with the two offset by 8 because
            // they start at codes 24 and 32.
            EXPECT_EQ(table[code - 24], w[code - 32]);
        }
    }
    TSymbolWidthTable w{};
    LoadSymbolWidths(w, 14);
    EXPECT_EQ(w[0], 278);     // ZapfDingbats space
    EXPECT_EQ(w[33 - 32], 974);  // a1
    TSymbolWidthTable untouched{};
    untouched.fill(7);
    // Font 5 is none of the symbol fonts, so the table keeps its fill value of 7.
    LoadSymbolWidths(untouched, 5);
    EXPECT_EQ(untouched[0], 7);
}

TEST(StandardFonts, FontDictionaryWithoutRegisterEvent) {
    // This structure has no OnRegister, so the font object keeps number 0 even though it counts as
    // registered.
    TPDFStructure s;
    TPDFFont font(s, "F1");
    font.MakeFontObject("Courier", 1);
    ASSERT_NE(font.FontRef(), nullptr);
    EXPECT_EQ(font.FontRef()->ObjNum(), 0);
    EXPECT_TRUE(font.Registered());
    EXPECT_EQ(font.FirstChar(), 24);
    EXPECT_EQ(font.LastChar(), 255);
    // Codes 24..255 give 232 widths. They are kept on the font and not written into the dictionary
    // as Widths.
    ASSERT_EQ(font.Widths().size(), 232u);
    EXPECT_EQ(font.Widths()['a' - 24], 600);
    EXPECT_EQ(font.FontDictionary()->GetValue("Widths"), nullptr);
    // Courier's metric row: FontBBox -28 -250 628 805, ascent 629, descent -157.
    EXPECT_EQ(font.BBox(), (std::array<std::int32_t, 4>{-28, 805, 628, -250}));
    EXPECT_EQ(font.Ascent(), 629);
    EXPECT_EQ(font.Descent(), -157);
    EXPECT_EQ(StandardFontName(13), "ZapfDingbats");
    EXPECT_EQ(StandardFontName(14), "");
}
