#include "foundation/document_outline.h"
#include "pdf/document/smart_pdf_link.h"
#include "platform/utf8.h"
#include "renderserver/document_outline_reader.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using foundation::DocumentOutline;
using foundation::OutlineEntry;

// The outline as the explorer comes to know it when every branch is opened: the targets inside
// closed branches read branch by branch.
DocumentOutline outlineOf(const std::filesystem::path &file) {
    pdf::TSmartPDFLink link(file.string(), "", true);
    EXPECT_TRUE(link.OK() && link.Document()) << file;
    if (!link.OK() || !link.Document())
        return {};
    DocumentOutline outline = renderserver::ReadDocumentOutline(*link.Document());
    for (std::size_t i = 0; i + 1 < outline.entries.size(); ++i) {
        if (outline.entries[i + 1].depth <= outline.entries[i].depth || outline.entries[i + 1].page != -1)
            continue;
        const DocumentOutline below = renderserver::ReadDocumentOutline(*link.Document(), static_cast<int>(i) + 1);
        for (std::size_t j = 0; j < below.entries.size(); ++j) {
            OutlineEntry &entry = outline.entries.at(i + 1 + j);
            EXPECT_EQ(below.entries[j].title, entry.title);
            EXPECT_EQ(below.entries[j].depth, entry.depth - outline.entries[i].depth - 1);
            entry.page = below.entries[j].page;
            entry.top = below.entries[j].top;
        }
    }
    for (const OutlineEntry &entry : outline.entries)
        EXPECT_NE(entry.page, -1) << entry.title << ": a target left unread";
    return outline;
}

// One line of `mutool show FILE outline`: a mark ('+' closed, '-' open, '|' without children),
// a tab per level, the title in quotes, then "#page=N" with the view, or the link of another kind.
struct MutoolEntry {
    char mark = '|';
    int depth = 0;
    std::string title;
    int page = 0;
    double top = -1;  // from "zoom=z,x,y" or "view=FitH,y" alone
};

std::vector<MutoolEntry> mutoolOutline(const std::filesystem::path &file) {
    std::vector<MutoolEntry> entries;
    std::istringstream lines(testsupport::captureCommand("mutool show '" + file.string() + "' outline 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find('"'), close = line.rfind('"');
        if (line.size() < 2 || open == std::string::npos || close <= open)
            continue;
        MutoolEntry e;
        e.mark = line[0];
        e.depth = static_cast<int>(open) - 2;  // the mark, then one tab for the top level
        e.title = line.substr(open + 1, close - open - 1);
        const std::string link = line.substr(close + 1);
        if (const std::size_t at = link.find("#page="); at != std::string::npos) {
            e.page = std::stoi(link.substr(at + 6));
            double z = 0, x = 0, y = 0;
            if (const std::size_t zoom = link.find("zoom="); zoom != std::string::npos &&
                std::sscanf(link.c_str() + zoom, "zoom=%lf,%lf,%lf", &z, &x, &y) == 3)
                e.top = y;
            else if (const std::size_t view = link.find("view=FitH,"); view != std::string::npos)
                e.top = std::stod(link.substr(view + 10));
        }
        entries.push_back(e);
    }
    return entries;
}

// The engine's outline against MuPDF's, entry by entry: title, level, open or closed, page and,
// where MuPDF names it, the place on the page.
void expectAsMutool(const std::filesystem::path &file, std::size_t atLeast) {
    const DocumentOutline ours = outlineOf(file);
    const std::vector<MutoolEntry> theirs = mutoolOutline(file);
    ASSERT_GE(theirs.size(), atLeast) << file;
    ASSERT_EQ(ours.entries.size(), theirs.size()) << file;
    EXPECT_EQ(ours.cut, "");
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const OutlineEntry &o = ours.entries[i];
        const MutoolEntry &t = theirs[i];
        SCOPED_TRACE(file.filename().string() + " entry " + std::to_string(i) + " " + t.title);
        EXPECT_EQ(o.title, t.title);
        EXPECT_EQ(o.depth, t.depth);
        if (t.mark != '|')
            EXPECT_EQ(o.open, t.mark == '-');
        EXPECT_EQ(o.page, t.page);
        if (t.top >= 0 && std::isfinite(t.top))
            EXPECT_NEAR(o.top, t.top, 0.5);
    }
}

// Closed and open items, three levels, every destination a name in the catalog's Dests.
const char *kGroffOutline = R"(.nr PDFOUTLINE.FOLDLEVEL 1
.LP
.pdfbookmark -T kap1 1 "Kapitel Eins"
Text eins.
.pdfbookmark -T abs11 2 "Abschnitt 1.1"
Mehr.
.bp
.pdfbookmark 2 "Abschnitt 1.2"
Zwei.
.pdfbookmark 3 "Unterabschnitt 1.2.1"
.bp
.pdfbookmark -T kap2 1 "Kapitel Zwei"
Drei.
.pdfbookmark 2 "Abschnitt 2.1"
.bp
.nr PDFOUTLINE.FOLDLEVEL 10
.pdfbookmark 1 "Anhang"
.pdfbookmark 2 "Anhang A"
Vier.
)";

// Explicit destinations of every fit, a page given by its number, a name in the Names tree
// reached through a GoTo action, a URI item, a UTF-16 title, a CropBox that moves the page's top.
std::string explicitOutlinePdf() {
    return testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /Names << /Dests 14 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 600 800] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R /CropBox [0 100 600 800] >>",
        "<< /Type /Outlines /First 7 0 R /Last 12 0 R /Count 3 >>",
        "<< /Title (Eins) /Parent 6 0 R /Next 12 0 R /First 8 0 R /Last 10 0 R /Count -3 /Dest [3 0 R /XYZ 0 700 0] >>",
        "<< /Title (Eins.A) /Parent 7 0 R /Next 9 0 R /Dest [4 0 R /Fit] >>",
        "<< /Title (Eins.B) /Parent 7 0 R /Prev 8 0 R /Next 10 0 R /A << /S /GoTo /D (ziel) >> >>",
        "<< /Title (Eins.C) /Parent 7 0 R /Prev 9 0 R /First 11 0 R /Last 11 0 R /Count 1 /Dest [2 /FitH 500] >>",
        "<< /Title <FEFF004B00FC0072007A> /Parent 10 0 R /A << /S /URI /URI (https://example.org/) >> >>",
        "<< /Title (Zwei) /Parent 6 0 R /Prev 7 0 R /Dest [5 0 R /FitR 10 20 300 600] >>",
        "<< >>",
        "<< /Names [(ziel) << /D [4 0 R /XYZ null 400 null] >>] >>",
    });
}

// A groff file (named destinations in the catalog's Dests, closed and open items, three levels),
// a hand-made one with explicit destinations, and a TeX manual, each against MuPDF.
TEST(DocumentOutline, AsMuPDFReadsIt) {
    if (!testsupport::requireTools({"mutool", "groff"}))
        return;
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "outline.ms", kGroffOutline);
    ASSERT_EQ(testsupport::runCommand("groff -Tpdf -ms '" + (dir / "outline.ms").string() + "' > '" +
                                      (dir / "groff.pdf").string() + "' 2>/dev/null"),
              0);
    expectAsMutool(dir / "groff.pdf", 8);
    testsupport::writeFile(dir / "explicit.pdf", explicitOutlinePdf());
    expectAsMutool(dir / "explicit.pdf", 6);
    // A TeX manual (hyperref): closed chapters, every destination a name in the Names tree.
    expectAsMutool("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf", 20);

    // What MuPDF does not name: a Fit has no place, a FitR's is its top edge, a URI no page.
    const DocumentOutline ours = outlineOf(dir / "explicit.pdf");
    ASSERT_EQ(ours.entries.size(), 6u);
    EXPECT_EQ(ours.entries[1].top, -1);
    EXPECT_EQ(ours.entries[4].page, 0);
    EXPECT_EQ(ours.entries[4].title, "Kürz");
    EXPECT_EQ(ours.entries[5].top, 200);
}

// The first reply reads the targets of the entries shown as the file opens the tree, not those
// inside a closed branch: a large manual's outline would decode most of the file. Asking for the
// branch reads them, with the depths counted from below it.
TEST(DocumentOutline, TargetsInsideAClosedBranchAreReadWhenItIsAskedFor) {
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "explicit.pdf", explicitOutlinePdf());
    pdf::TSmartPDFLink link((dir / "explicit.pdf").string(), "", true);
    ASSERT_TRUE(link.OK() && link.Document());
    const DocumentOutline first = renderserver::ReadDocumentOutline(*link.Document());
    std::vector<std::pair<std::string, int>> pages;
    for (const OutlineEntry &e : first.entries) pages.emplace_back(e.title, e.page);
    EXPECT_EQ(pages, (std::vector<std::pair<std::string, int>>{
                         {"Eins", 1}, {"Eins.A", -1}, {"Eins.B", -1}, {"Eins.C", -1}, {"Kürz", -1}, {"Zwei", 3}}));
    const DocumentOutline below = renderserver::ReadDocumentOutline(*link.Document(), 1);
    std::vector<std::tuple<std::string, int, int>> read;
    for (const OutlineEntry &e : below.entries) read.emplace_back(e.title, e.depth, e.page);
    EXPECT_EQ(read, (std::vector<std::tuple<std::string, int, int>>{
                        {"Eins.A", 0, 2}, {"Eins.B", 0, 2}, {"Eins.C", 0, 3}, {"Kürz", 1, 0}}));
    EXPECT_TRUE(renderserver::ReadDocumentOutline(*link.Document(), 6).entries.empty()) << "a leaf has none below";
    EXPECT_TRUE(renderserver::ReadDocumentOutline(*link.Document(), 99).entries.empty());
}

// A target's page is numbered up its Parents as the page tree orders its kids (a node weighs its
// Count, a page one); a page whose Parent does not hold it is numbered by walking the whole tree,
// and a page the tree does not hold leads nowhere.
TEST(DocumentOutline, TargetPagesAreNumberedAsThePageTreeOrdersThem) {
    const testsupport::TempDir dir;
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 13 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 7 0 R 8 0 R] /Count 6 /MediaBox [0 0 600 800] >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 3 0 R >>",                               // 1
        "<< /Type /Pages /Parent 3 0 R /Kids [9 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 3 0 R >>",                               // 3
        "<< /Type /Page /Parent 2 0 R >>",                               // 4
        "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 5 0 R >>",                               // 2
        "<< /Type /Page /Parent 3 0 R >>",                               // 5, its Parent wrong
        "<< /Type /Page /Parent 8 0 R >>",                               // 6
        "<< /Type /Page /Parent 2 0 R >>",                               // in no Kids
    };
    const int targets[] = {6, 9, 4, 7, 11, 10, 12};
    const int expected[] = {3, 2, 1, 4, 6, 5, 0};
    const int n = static_cast<int>(std::size(targets));
    objects.push_back("<< /Type /Outlines /First 14 0 R /Count " + std::to_string(n) + " >>");
    for (int i = 0; i < n; ++i)
        objects.push_back("<< /Title (" + std::to_string(i) + ") /Parent 13 0 R" +
                          (i + 1 < n ? " /Next " + std::to_string(15 + i) + " 0 R" : "") + " /Dest [" +
                          std::to_string(targets[i]) + " 0 R /Fit] >>");
    testsupport::writeFile(dir / "tree.pdf", testsupport::pdfOfObjects(objects));
    const DocumentOutline ours = outlineOf(dir / "tree.pdf");
    ASSERT_EQ(ours.entries.size(), std::size(targets));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(ours.entries[i].page, expected[i]) << "object " << targets[i];
}

// On a turned page the place is measured from the top as the page is shown: the TeX manual and
// the groff file turned by qpdf against MuPDF (which names the place of a point only), and the
// fits MuPDF has no answer for by hand: a quarter-turned page shows its left or right edge at the
// top, so a FitH names no place there and a FitV or FitR does.
TEST(DocumentOutline, OnTurnedPagesThePlaceIsFromTheShownTop) {
    if (!testsupport::requireTools({"mutool", "groff", "qpdf"}))
        return;
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "outline.ms", kGroffOutline);
    ASSERT_EQ(testsupport::runCommand("groff -Tpdf -ms '" + (dir / "outline.ms").string() + "' > '" +
                                      (dir / "groff.pdf").string() + "' 2>/dev/null"),
              0);
    const std::filesystem::path manual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
    const struct {
        std::filesystem::path file;
        const char *turn;
    } turned[] = {{manual, "+90"}, {manual, "+180"}, {manual, "-90"}, {dir / "groff.pdf", "+180"}};
    for (const auto &t : turned) {
        const std::filesystem::path out = dir / (t.file.stem().string() + t.turn + ".pdf");
        ASSERT_EQ(testsupport::runCommand("qpdf --rotate=" + std::string(t.turn) + " '" + t.file.string() + "' '" +
                                          out.string() + "' 2>/dev/null"),
                  0);
        expectAsMutool(out, 8);
    }

    // A box moved off the origin (50 100 650 900), turned as each case says.
    const struct {
        const char *rotate, *dest;
        double top;
    } cases[] = {
        {"0", "/XYZ 100 700 0", 200},      {"90", "/XYZ 100 700 0", 50},     {"180", "/XYZ 100 700 0", 600},
        {"270", "/XYZ 100 700 0", 550},    {"-90", "/XYZ 100 700 0", 550},   {"90", "/XYZ null 700 0", -1},
        {"90", "/FitH 700", -1},           {"180", "/FitH 700", 600},        {"270", "/FitV 300", 350},
        {"90", "/FitR 100 200 300 600", 50}, {"180", "/FitR 100 200 300 600", 100},
        {"270", "/FitR 100 200 300 600", 350}, {"90", "/XYZ 9999 700 0", 600}, {"90", "/Fit", -1},
    };
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>", "", ""};
    std::string kids, items;
    const int n = static_cast<int>(std::size(cases));
    for (int i = 0; i < n; ++i) {
        const int page = 4 + 2 * i, entry = page + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /Rotate " + std::string(cases[i].rotate) + " >>");
        objects.push_back("<< /Title (" + std::to_string(i) + ") /Parent 3 0 R" +
                          (i > 0 ? " /Prev " + std::to_string(entry - 2) + " 0 R" : "") +
                          (i + 1 < n ? " /Next " + std::to_string(entry + 2) + " 0 R" : "") + " /Dest [" +
                          std::to_string(page) + " 0 R " + cases[i].dest + "] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " /MediaBox [50 100 650 900] >>";
    objects[2] = "<< /Type /Outlines /First 5 0 R /Last " + std::to_string(3 + 2 * n) + " 0 R /Count " + std::to_string(n) + " >>";
    testsupport::writeFile(dir / "turned.pdf", testsupport::pdfOfObjects(objects));
    const DocumentOutline ours = outlineOf(dir / "turned.pdf");
    ASSERT_EQ(ours.entries.size(), std::size(cases));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(ours.entries[i].page, i + 1);
        EXPECT_NEAR(ours.entries[i].top, cases[i].top, 1e-9) << "/Rotate " << cases[i].rotate << " " << cases[i].dest;
    }
}

// Object n's text for an item of a chain: each item the next one's parent or sibling.
std::string item(int self, int parent, const std::string &title, const std::string &keys) {
    return "<< /Title (" + (title.empty() ? "Punkt " + std::to_string(self) : title) + ") /Parent " + std::to_string(parent) + " 0 R /Dest [3 0 R /Fit] " +
           keys + " >>";
}

TEST(DocumentOutline, CutAtItsCapsAndSaysWhy) {
    const testsupport::TempDir dir;
    struct Case {
        const char *name;
        int items;       // objects 5.. in a chain
        bool nested;     // each item the child of the one before, else its sibling
        std::string firstTitle;
        std::size_t entries;
        const char *reason;
    };
    const std::string longTitle(foundation::MaxOutlineTitle + 40, 'x');
    const Case cases[] = {
        {"many", foundation::MaxOutlineEntries + 5, false, "", foundation::MaxOutlineEntries, "mehr als 20000 Einträge"},
        {"deep", foundation::MaxOutlineDepth + 8, true, "", foundation::MaxOutlineDepth, "tiefer als 32 Ebenen"},
        {"long", 2, false, longTitle, 2, "länger als 500 Zeichen"},
        {"loop", 3, false, "", 3, "beschädigt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 600 800] >>",
            "<< /Type /Page /Parent 2 0 R >>",
            "<< /Type /Outlines /First 5 0 R >>",
        };
        for (int n = 5; n < 5 + c.items; ++n) {
            const bool last = n == 4 + c.items;
            std::string keys = last ? (std::string(c.name) == "loop" ? "/Next 5 0 R" : "")
                                    : (c.nested ? "/First " : "/Next ") + std::to_string(n + 1) + " 0 R /Count 1";
            objects.push_back(item(n, c.nested && n > 5 ? n - 1 : 4, n == 5 ? c.firstTitle : "", keys));
        }
        testsupport::writeFile(dir / "cut.pdf", testsupport::pdfOfObjects(objects));
        const DocumentOutline outline = outlineOf(dir / "cut.pdf");
        EXPECT_EQ(outline.entries.size(), c.entries);
        EXPECT_NE(outline.cut.find(c.reason), std::string::npos) << outline.cut;
        // What is kept reads back as the explorer reads it.
        const std::optional<DocumentOutline> back = foundation::ReadDocumentOutline(foundation::WriteDocumentOutline(outline));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, outline);
    }
    // A title cut keeps its start and says so with an ellipsis.
    testsupport::writeFile(dir / "title.pdf",
                           testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                      "<< /Type /Page /Parent 2 0 R >>",
                                                      "<< /Type /Outlines /First 5 0 R >>",
                                                      "<< /Title (  Zeile\\neins\\r\\n  " + longTitle + ") >>"}));
    const DocumentOutline title = outlineOf(dir / "title.pdf");
    ASSERT_EQ(title.entries.size(), 1u);
    EXPECT_EQ(title.entries[0].title.rfind("Zeile eins xxx", 0), 0u) << title.entries[0].title;
    EXPECT_EQ(platform::utf8::length(title.entries[0].title), static_cast<std::size_t>(foundation::MaxOutlineTitle) + 1);
}

TEST(DocumentOutline, RepliesThatAreNoOutlineAreRefused) {
    for (const char *bytes : {"", "[]", "{\"entries\":{}}", "{\"entries\":[[\"a\",1,0,1,-1]]}",
                              "{\"entries\":[[\"a\",0,0,-2,-1]]}", "{\"entries\":[[\"a\",0,0,1]]}"})
        EXPECT_FALSE(foundation::ReadDocumentOutline(bytes).has_value()) << bytes;
    EXPECT_TRUE(foundation::ReadDocumentOutline("{\"entries\":[[\"a\",0,1,1,-1],[\"b\",1,0,0,12.5]]}").has_value());
}

}  // namespace
