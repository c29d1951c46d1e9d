/*
 * Tests how TSmartPDFDocument finds pages by index when the page tree is read from a PDF file held
 * in memory. Each test writes numbered objects with PdfBuilder into a file with a classic
 * cross-reference table and opens it through TSmartPDFLink over a memory stream. It then compares
 * what GetPageRef yields with the expected lists, as object numbers or as MediaBox widths. The
 * damaged-tree cases are also written to temporary files, and when mutool is installed they are
 * checked against MuPDF's own page listing. The last test puts a bound on the object bytes the
 * reader parses during a walk.
 */
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"

#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <cstdio>
#include <map>
#include <regex>

using namespace pdf;

namespace {

// A file whose objects are given by number; object 1 is the catalog.
std::string fileOf(const std::map<int, std::string> &objects) {
    testpdf::PdfBuilder b;
    for (const auto &[n, body] : objects)
        b.object(n, body);
    // /Size is one past the highest object number, taken from rbegin because the map is sorted;
    // objects 1..12 give /Size 13. The map must not be empty, since rbegin would then be invalid;
    // every caller shown passes at least the catalog.
    b.finish(b.classicXref("/Size " + std::to_string(objects.rbegin()->first + 1) + " /Root 1 0 R"));
    return b.bytes();
}

// A bare page with no MediaBox, whose Parent names the given object.
std::string page(int parent) { return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R >>"; }

// Object numbers of pages 1..n as the document finds them (0 for none).
std::vector<int> lookups(TSmartPDFDocument &doc, const std::vector<int> &indexes) {
    std::vector<int> found;
    for (int i : indexes) {
        const TPDFIndRef *ref = doc.GetPageRef(i);
        // A null result becomes 0, so out-of-range indexes such as 0 or Count+1 compare as 0 in
        // the expected lists.
        found.push_back(ref ? ref->ObjNum() : 0);
    }
    return found;
}

// A page whose MediaBox width names it: 10 times its object number.
std::string boxed(int n, int parent, const std::string &type = "/Type /Page") {
    // boxed(12, 2) gives /MediaBox [0 0 120 100] under parent 2. An empty type leaves Type out,
    // and any other string gives the page a wrong Type, as the damaged-tree cases need.
    return "<< " + type + " /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " + std::to_string(n * 10) +
           " 100] >>";
}

// The MediaBox widths of pages 1..count as the document finds them (0 for a page it cannot give).
std::vector<int> widths(TSmartPDFDocument &doc) {
    std::vector<int> found;
    for (int i = 1; i <= doc.GetPageCount(); ++i) {
        const TPDFIndRef *ref = doc.GetPageRef(i);
        // Both the page and its MediaBox are resolved through the document, so an indirect box
        // works too. A missing page, a missing box or a non-number third item each give 0 instead
        // of failing.
        const auto *dict = ref ? pdf_cast<TPDFDictionary>(doc.Resolve(ref->ObjNum(), ref->Generation())) : nullptr;
        const auto *box = dict ? pdf_cast<TPDFArray>(doc.Resolve(dict->GetValue("MediaBox"))) : nullptr;
        const auto *right = box ? pdf_cast<TPDFNumeric>(box->GetItem(2)) : nullptr;
        found.push_back(right ? static_cast<int>(right->AsInteger()) : 0);
        // Each reference GetPageRef hands out must also be accepted by IsPageRef; a null reference
        // is only recorded as 0.
        EXPECT_EQ(ref != nullptr && doc.IsPageRef(ref), ref != nullptr) << "page " << i;
    }
    return found;
}

// The same as `mutool pages` lists them, for each file (one run for all of them).
std::map<std::string, std::vector<int>> mupdfWidths(const std::vector<std::string> &files) {
    // All files go on one command line, so mutool starts once. Each path is wrapped in single
    // quotes, which works for the temporary paths used here.
    std::string command = "mutool pages";
    for (const std::string &file : files)
        command += " '" + file + "'";
    std::string out;
    // If popen fails or mutool prints nothing, out stays empty and the returned map is empty, so
    // the caller's find for that file fails.
    if (FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    std::map<std::string, std::vector<int>> found;
    std::vector<int> *current = nullptr;
    // The pattern matches either a "name.pdf:" header line (group 1) or a page element. Group 3
    // captures the right edge of a MediaBox that starts at 0 0.
    const std::regex line(R"re((\S+\.pdf):|<page pagenum="\d+">\s*(<MediaBox l="0" b="0" r="(\d+)")?)re");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        // A header makes that file's list current, and operator[] creates the list. Page entries
        // seen before any header are dropped because current is still null.
        if ((*it)[1].matched)
            current = &found[(*it)[1].str()];
        else if (current)
            current->push_back((*it)[3].matched ? std::stoi((*it)[3].str()) : 0);
    }
    return found;
}

}  // namespace

// Trees as damaged files have them: nodes and pages told apart by Kids rather than Type, kids
// written straight into Kids, kids that cannot be read keeping their place, loops cut.
TEST(PageLookup, TreesAsFound) {
    struct Case {
        const char *name;
        std::map<int, std::string> objects;
        std::vector<int> expected;
        bool asMuPDF;  // false where MuPDF leaves pages of a wrong Type out and this walk draws them
    };
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    // Expected lists give one width per page, in tree order, with 0 where the walk must yield no
    // usable page. A kid that cannot be read keeps its slot, so later pages keep their positions.
    const Case cases[] = {
        {"no Type anywhere",
         {{1, catalog}, {2, "<< /Count 3 /Kids [3 0 R 12 0 R] >>"}, {3, "<< /Count 2 /Kids [10 0 R 11 0 R] /Parent 2 0 R >>"},
          {10, boxed(10, 3, "")}, {11, boxed(11, 3, "")}, {12, boxed(12, 2, "")}},
         {100, 110, 120},
         true},
        {"wrong Types",
         {{1, catalog}, {2, "<< /Type /Page /Count 3 /Kids [3 0 R 12 0 R] >>"},
          {3, "<< /Type /Foo /Count 2 /Kids [10 0 R 11 0 R] /Parent 2 0 R >>"}, {10, boxed(10, 3, "/Type /Pages")},
          {11, boxed(11, 3, "/Type /Bar")}, {12, boxed(12, 2)}},
         {100, 110, 120},
         false},
        {"a page written into Kids",
         {{1, catalog}, {2, "<< /Type /Pages /Count 3 /Kids [10 0 R << /Type /Page /MediaBox [0 0 150 100] >> 12 0 R] >>"},
          {10, boxed(10, 2)}, {12, boxed(12, 2)}},
         {100, 150, 120},
         true},
        {"a node written into Kids",
         {{1, catalog}, {2, "<< /Type /Pages /Count 3 /Kids [10 0 R << /Type /Pages /Count 1 /Kids [11 0 R] >> 12 0 R] >>"},
          {10, boxed(10, 2)}, {11, boxed(11, 2)}, {12, boxed(12, 2)}},
         {100, 110, 120},
         true},
        {"a kid whose object is missing",
         {{1, catalog}, {2, "<< /Type /Pages /Count 3 /Kids [10 0 R 11 0 R 12 0 R] >>"}, {10, boxed(10, 2)}, {12, boxed(12, 2)}},
         {100, 0, 120},
         true},
        {"a kid beyond the cross-reference table",
         {{1, catalog}, {2, "<< /Type /Pages /Count 3 /Kids [10 0 R 99 0 R 12 0 R] >>"}, {10, boxed(10, 2)}, {12, boxed(12, 2)}},
         {100, 0, 120},
         true},
        {"kids that are no dictionaries",
         {{1, catalog}, {2, "<< /Type /Pages /Count 3 /Kids [10 0 R 5 0 R 12 0 R 7] >>"}, {5, "(text)"}, {10, boxed(10, 2)},
          {12, boxed(12, 2)}},
         {100, 0, 120},
         true},
        {"a loop below the root",
         {{1, catalog}, {2, "<< /Type /Pages /Count 3 /Kids [10 0 R 3 0 R 12 0 R] >>"},
          {3, "<< /Type /Pages /Count 5 /Kids [2 0 R 11 0 R] >>"}, {10, boxed(10, 2)}, {11, boxed(11, 3)}, {12, boxed(12, 2)}},
         {100, 0, 0},
         true},
        {"a direct Pages root",
         {{1, "<< /Type /Catalog /Pages << /Type /Pages /Count 2 /Kids [10 0 R 12 0 R] >> >>"}, {10, boxed(10, 2)},
          {12, boxed(12, 2)}},
         {100, 120},
         true},
    };
    // The files are written inside the loop, so mutool can list all of them in a single run
    // afterwards.
    testsupport::TempDir temp;
    std::vector<std::string> files;
    for (const Case &c : cases) {
        const std::string bytes = fileOf(c.objects);
        platform::TMemoryStream stream(bytes);
        TSmartPDFLink link(stream, "");
        ASSERT_TRUE(link.OK()) << c.name;
        EXPECT_EQ(widths(*link.Document()), c.expected) << c.name;
        // Names use the running count, so files[i] belongs to cases[i] in the comparison below.
        files.push_back((temp / ("tree" + std::to_string(files.size()) + ".pdf")).string());
        testsupport::writeFile(files.back(), bytes);
    }
    // Without mutool only this document's own walk has been checked.
    if (!testsupport::requireTools({"mutool"}))
        return;
    const auto mupdf = mupdfWidths(files);
    // Cases whose asMuPDF is false are left out of the MuPDF comparison.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (cases[i].asMuPDF) {
            const auto found = mupdf.find(files[i]);
            ASSERT_NE(found, mupdf.end()) << cases[i].name;
            EXPECT_EQ(found->second, cases[i].expected) << cases[i].name;
        }
}

// Each case asks for indexes in any order, with repeats, backward steps and out-of-range values. A
// lookup must give the same answer whatever was looked up before it.
TEST(PageLookup, Trees) {
    struct Case {
        const char *name;
        std::map<int, std::string> objects;
        std::vector<int> indexes;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"flat",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Count 3 /Kids [10 0 R 11 0 R 12 0 R] >>"},
          {10, page(2)}, {11, page(2)}, {12, page(2)}},
         {1, 2, 3, 4, 0, 2, 1},
         {10, 11, 12, 0, 0, 11, 10}},
        {"nested: the next page is the first of a sibling node",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R] >>"},
          {3, "<< /Type /Pages /Count 1 /Kids [10 0 R] >>"}, {4, "<< /Type /Pages /Count 2 /Kids [11 0 R 12 0 R] >>"},
          {10, page(3)}, {11, page(4)}, {12, page(4)}},
         {1, 2, 3, 1, 3},
         {10, 11, 12, 10, 12}},
        {"deep",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>"},
          {3, "<< /Type /Pages /Count 1 /Kids [4 0 R] >>"}, {4, "<< /Type /Pages /Count 1 /Kids [5 0 R] >>"},
          {5, "<< /Type /Pages /Count 1 /Kids [10 0 R] >>"}, {10, page(5)}},
         {1, 2},
         {10, 0}},
        {"a kid that points back up",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Count 5 /Kids [3 0 R] >>"},
          {3, "<< /Type /Pages /Count 5 /Kids [2 0 R] >>"}},
         {1, 3},
         {0, 0}},
        {"a node that is its own kid",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Count 2 /Kids [10 0 R 3 0 R] >>"},
          {3, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>"}, {10, page(2)}},
         {1, 2},
         {10, 0}},
        {"count larger than the pages",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Count 9 /Kids [3 0 R 12 0 R] >>"},
          {3, "<< /Type /Pages /Count 5 /Kids [10 0 R 11 0 R] >>"}, {10, page(3)}, {11, page(3)}, {12, page(2)}},
         {1, 2, 3, 6},
         {10, 11, 0, 12}},  // Count is trusted: page 6 is the kid after five counted pages
        {"kids missing",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Count 2 >>"}},
         {1},
         {0}},
        {"pages as a direct dictionary",
         {{1, "<< /Type /Catalog /Pages << /Type /Pages /Count 1 /Kids [10 0 R] >> >>"}, {10, page(2)}},
         {1, 2},
         {10, 0}},
    };
    // Each case parses a fresh file, so no cached walk carries over from one case to the next.
    for (const Case &c : cases) {
        platform::TMemoryStream stream(fileOf(c.objects));
        TSmartPDFLink link(stream, "");
        ASSERT_TRUE(link.OK()) << c.name;
        EXPECT_EQ(lookups(*link.Document(), c.indexes), c.expected) << c.name;
    }
}

TEST(PageLookup, IsPageRef) {
    platform::TMemoryStream stream(fileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                           {2, "<< /Type /Pages /Count 1 /Kids [10 0 R] >>"},
                                           {10, page(2)}}));
    TSmartPDFLink link(stream, "");
    TSmartPDFDocument &doc = *link.Document();
    TPDFIndRef *ref = doc.GetPageRef(1);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(doc.IsPageRef(ref));
    // A reference carrying the Pages node's numbers, built in the document's own structure, is
    // still rejected. A reference that merely belongs to the tree is therefore not enough for
    // IsPageRef.
    EXPECT_FALSE(doc.IsPageRef(doc.LocalStructure().NewIndRef(2, 0)));  // the Pages node
    TPDFStructure other;
    EXPECT_FALSE(doc.IsPageRef(other.NewIndRef(10, 0)));  // not of this document
    EXPECT_FALSE(doc.IsPageRef(nullptr));
}

// A node of thousands of kids (a hostile file has a million): walking its pages, in order or in
// any other, reads its Kids once and every kid a few times, so the bytes parsed stay a small
// multiple of the file's size; reading the node again for each page made the walk quadratic. The
// same holds across many sibling nodes, where each next page after a node's last takes the walk
// from the root.
TEST(PageLookup, LargeNodesAreReadOncePerWalk) {
    // Builds either one root holding 3000 pages or 300 nodes of 10 pages, then walks forwards,
    // backwards and in strides.
    struct Tree {
        const char *name;
        int nodes;  // 0: every page a kid of the root
        int pages;
    };
    const Tree trees[] = {{"one node of 3000 pages", 0, 3000}, {"300 nodes of 10 pages", 300, 3000}};
    for (const Tree &t : trees) {
        std::map<int, std::string> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
        // Nodes take numbers 10..10+nodes-1 and the pages follow them, so page i is object
        // firstPage + i - 1. With 300 nodes, page 1 is object 310.
        const int firstPage = 10 + t.nodes;
        std::string rootKids;
        if (t.nodes == 0) {
            for (int p = 0; p < t.pages; ++p) {
                rootKids += std::to_string(firstPage + p) + " 0 R ";
                objects[firstPage + p] = page(2);
            }
        } else {
            // 3000 / 300 gives 10 pages per node. Node n holds the pages counted from n*10 to
            // n*10+9, starting at 0.
            const int perNode = t.pages / t.nodes;
            for (int n = 0; n < t.nodes; ++n) {
                std::string kids;
                for (int p = n * perNode; p < (n + 1) * perNode; ++p) {
                    kids += std::to_string(firstPage + p) + " 0 R ";
                    objects[firstPage + p] = page(10 + n);
                }
                objects[10 + n] = "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(perNode) + " /Kids [" + kids + "] >>";
                rootKids += std::to_string(10 + n) + " 0 R ";
            }
        }
        objects[2] = "<< /Type /Pages /Count " + std::to_string(t.pages) + " /Kids [" + rootKids + "] >>";
        const std::string bytes = fileOf(objects);
        std::vector<int> forwards, backwards, strided;
        for (int i = 1; i <= t.pages; ++i) {
            forwards.push_back(i);
            backwards.push_back(t.pages + 1 - i);
        }
        // The order runs 1, 3, …, 2999 and then 2, 4, …, 3000, so consecutive lookups skip a page
        // and cross node boundaries.
        for (int start : {1, 2})
            for (int i = start; i <= t.pages; i += 2)
                strided.push_back(i);
        for (const auto &[order, indexes] :
             {std::pair{"in order", forwards}, std::pair{"backwards", backwards}, std::pair{"every other", strided}}) {
            platform::TMemoryStream stream(bytes);
            TSmartPDFLink link(stream, "");
            ASSERT_TRUE(link.OK()) << t.name;
            // The bytes parsed while opening the file are set aside, so only the walk is measured.
            const std::uint64_t opened = link.Reader()->ObjectBytesParsed();
            const std::vector<int> found = lookups(*link.Document(), indexes);
            for (std::size_t i = 0; i < indexes.size(); ++i)
                ASSERT_EQ(found[i], firstPage + indexes[i] - 1) << t.name << ", " << order << ", page " << indexes[i];
            // The bound is four times the whole file. A 3000-kid node parsed again for each of
            // 3000 pages would exceed it many times over.
            EXPECT_LE(link.Reader()->ObjectBytesParsed() - opened, 4 * bytes.size()) << t.name << ", " << order;
        }
    }
}
