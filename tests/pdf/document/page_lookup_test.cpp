#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "platform/stream.h"

#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <map>

using namespace pdf;

namespace {

// A file whose objects are given by number; object 1 is the catalog.
std::string fileOf(const std::map<int, std::string> &objects) {
    testpdf::PdfBuilder b;
    for (const auto &[n, body] : objects)
        b.object(n, body);
    b.finish(b.classicXref("/Size " + std::to_string(objects.rbegin()->first + 1) + " /Root 1 0 R"));
    return b.bytes();
}

std::string page(int parent) { return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R >>"; }

// Object numbers of pages 1..n as the document finds them (0 for none).
std::vector<int> lookups(TSmartPDFDocument &doc, const std::vector<int> &indexes) {
    std::vector<int> found;
    for (int i : indexes) {
        const TPDFIndRef *ref = doc.GetPageRef(i);
        found.push_back(ref ? ref->ObjNum() : 0);
    }
    return found;
}

}  // namespace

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
         {1},
         {0}},
    };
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
    EXPECT_FALSE(doc.IsPageRef(doc.LocalStructure().NewIndRef(2, 0)));  // the Pages node
    TPDFStructure other;
    EXPECT_FALSE(doc.IsPageRef(other.NewIndRef(10, 0)));  // not of this document
    EXPECT_FALSE(doc.IsPageRef(nullptr));
}
