/*
 * Checks that TSmartPDFDocument hands out resolved objects through a cache. A repeated Resolve
 * returns the same pointer, references met inside a resolved object go through the same cache, and
 * numbers with no object give null. The second test resolves more font objects than the reader's
 * cache holds, and expects ResolveScope to keep the evicted ones usable while the scope lives.
 */
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "support/pdf_builder.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "support/test_support.h"

#include "platform/stream.h"

#include <gtest/gtest.h>

namespace {

// Font k is written as /Fk in object 4 and as object 5 + k with /BaseFont /Fontk; for example,
// fonts = 3 gives objects 5 to 7 and a trailer /Size of 8.
std::string fileWithFonts(int fonts) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /Lang (en) >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font 4 0 R >> >>");
    std::string fontDict = "<<";
    for (int f = 0; f < fonts; ++f)
        fontDict += " /F" + std::to_string(f) + " " + std::to_string(5 + f) + " 0 R";
    b.object(4, fontDict + " >>");
    for (int f = 0; f < fonts; ++f)
        b.object(5 + f, "<< /Type /Font /BaseFont /Font" + std::to_string(f) + " >>");
    b.finish(b.classicXref("/Size " + std::to_string(5 + fonts) + " /Root 1 0 R"));
    return b.bytes();
}

std::string baseFontOf(pdf::TPDFObject *font) {
    auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(font);
    auto *name = dict ? pdf::pdf_cast<pdf::TPDFName>(dict->GetValue("BaseFont")) : nullptr;
    return name ? name->GetValue() : "<none>";
}

}  // namespace

TEST(SmartPDFDocument, ResolveCachesAndFollowsReferencesThroughItself) {
    platform::TMemoryStream stream(fileWithFonts(3));
    pdf::TSmartPDFLink link(stream, "");
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &doc = *link.Document();
    pdf::TPDFObject *page = doc.Resolve(3, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(doc.Resolve(3, 0), page);  // a hit
    // A reference inside a resolved object resolves through the same cache.
    auto *resources = pdf::pdf_cast<pdf::TPDFDictionary>(pdf::pdf_cast<pdf::TPDFDictionary>(page)->GetValue("Resources"));
    ASSERT_NE(resources, nullptr);
    pdf::TPDFObject *fonts = resources->GetValue("Font", true);
    EXPECT_EQ(fonts, doc.Resolve(4, 0));
    EXPECT_EQ(baseFontOf(pdf::pdf_cast<pdf::TPDFDictionary>(fonts)->GetValue("F2", true)), "Font2");
    EXPECT_EQ(doc.Resolve(99, 0), nullptr);
    EXPECT_EQ(doc.Resolve(-1, 0), nullptr);
    // The catalog and page-tree root belong to the document, not to the cache.
    ASSERT_NE(doc.Catalog(), nullptr);
    EXPECT_EQ(pdf::pdf_cast<pdf::TPDFString>(doc.Catalog()->GetValue("Lang"))->GetValue(), "en");
    EXPECT_EQ(doc.GetPageCount(), 1);
}

TEST(SmartPDFDocument, ResolvedObjectsOutliveTheCacheWithinAScope) {
    // Twice the capacity, so resolving every font in turn must push object 5 out of the cache
    // before the last check reads it again.
    const int fonts = 2 * pdf::TSmartPDFReader::kCacheCapacity;
    platform::TMemoryStream stream(fileWithFonts(fonts));
    pdf::TSmartPDFLink link(stream, "");
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &doc = *link.Document();
    pdf::TSmartPDFDocument::ResolveScope scope(doc);
    pdf::TPDFObject *first = doc.Resolve(5, 0);
    for (int f = 1; f < fonts; ++f)
        EXPECT_EQ(baseFontOf(doc.Resolve(5 + f, 0)), "Font" + std::to_string(f));
    EXPECT_EQ(baseFontOf(first), "Font0");  // evicted, but kept while the scope lives
}
