#include "pdf/document/attachments.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "support/pdf_builder.h"

#include "pdf/filters/flate.h"
#include "platform/stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A document of `pages` pages with a file-attachment annotation on the first and the last page
// and one attachment in the Names tree. No attachment states its size, so the list decodes each
// after the page walk, which has evicted the first page's objects from the reader's cache.
std::string fileWithAnnotatedPages(int pages) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(named.txt) 5 0 R] >> >> >>");
    std::string kids;
    for (int p = 0; p < pages; ++p)
        kids += std::to_string(100 + p) + " 0 R ";
    b.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    b.stream(3, "/Type /EmbeddedFile", "first page's file");
    b.stream(4, "/Type /EmbeddedFile", "last page's file, a little longer");
    b.stream(6, "/Type /EmbeddedFile", "named");
    b.object(5, "<< /Type /Filespec /F (named.txt) /EF << /F 6 0 R >> >>");
    b.object(7, "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS << /Type /Filespec /F (first.txt) "
                "/EF << /F 3 0 R >> >> >>");
    b.object(8, "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS << /Type /Filespec /F (last.txt) "
                "/EF << /F 4 0 R >> >> >>");
    for (int p = 0; p < pages; ++p) {
        const std::string annots = p == 0 ? " /Annots [7 0 R]" : p == pages - 1 ? " /Annots [8 0 R]" : "";
        b.object(100 + p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100]" + annots + " >>");
    }
    b.finish(b.classicXref("/Size " + std::to_string(100 + pages) + " /Root 1 0 R"));
    return b.bytes();
}

}  // namespace

// The page walk lets go of each page's objects as it goes; what it found must stay readable.
TEST(Attachments, FoundStreamsStayReadableAfterTheWalkPassedThem) {
    const int pages = 3 * pdf::TSmartPDFReader::kCacheCapacity;
    platform::TMemoryStream stream(fileWithAnnotatedPages(pages));
    pdf::TSmartPDFLink link(stream, "");
    ASSERT_TRUE(link.OK());
    pdf::TSmartPDFDocument &doc = *link.Document();

    const std::vector<pdf::TAttachmentInfo> list = pdf::ListAttachments(doc, 1 << 20);
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[0].name, "named.txt");
    EXPECT_EQ(list[1].name, "first.txt");
    EXPECT_EQ(list[1].size, 17);
    EXPECT_EQ(list[2].name, "last.txt");
    EXPECT_EQ(list[2].size, 33);

    bool tooLarge = true;
    EXPECT_EQ(pdf::AttachmentBytes(doc, 1, 1 << 20, tooLarge), std::optional<std::string>("first page's file"));
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(pdf::AttachmentBytes(doc, 2, 1 << 20, tooLarge), std::optional<std::string>("last page's file, a little longer"));
    EXPECT_EQ(pdf::AttachmentBytes(doc, 3, 1 << 20, tooLarge), std::nullopt);
}

// PDF/A-3 and PDF 2.0 name a document's associated files in /AF, of the catalog or of a page, with
// any /AFRelationship; a writer may name them there only. The same stream named twice is one.
TEST(Attachments, AssociatedFilesAreFoundWhereverNamed) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AF [5 0 R 7 0 R] /Names << /EmbeddedFiles << /Names [(factur-x.xml) 5 0 R] >> >> >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /AF [9 0 R] >>");
    b.stream(4, "/Type /EmbeddedFile /Subtype /text#2Fxml", "<Invoice/>");
    b.object(5, "<< /Type /Filespec /F (factur-x.xml) /UF (factur-x.xml) /AFRelationship /Alternative /EF << /F 4 0 R /UF 4 0 R >> >>");
    b.stream(6, "/Type /EmbeddedFile", "only in the catalog's AF");
    b.object(7, "<< /Type /Filespec /UF (beleg.txt) /AFRelationship /Unspecified /EF << /F 6 0 R >> >>");
    b.stream(8, "/Type /EmbeddedFile", "the page's source");
    b.object(9, "<< /Type /Filespec /F (seite.txt) /AFRelationship /Source /EF << /F 8 0 R >> >>");
    b.finish(b.classicXref("/Size 10 /Root 1 0 R"));
    platform::TMemoryStream stream(b.bytes());
    pdf::TSmartPDFLink link(stream, "");
    ASSERT_TRUE(link.OK());
    const std::vector<pdf::TAttachmentInfo> list = pdf::ListAttachments(*link.Document(), 1 << 20);
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[0].name, "factur-x.xml");
    EXPECT_EQ(list[0].mimeType, "text/xml");
    EXPECT_EQ(list[1].name, "beleg.txt");
    EXPECT_EQ(list[2].name, "seite.txt");
    bool tooLarge = false;
    EXPECT_EQ(pdf::AttachmentBytes(*link.Document(), 1, 1 << 20, tooLarge), std::optional<std::string>("only in the catalog's AF"));
}

// Sizes the file does not state are learnt by decoding the first few attachments only: two hundred
// bombs would otherwise be inflated one after another.
TEST(Attachments, OnlyTheFirstFewUnsizedAttachmentsAreDecodedForTheirSize) {
    const std::string bomb = pdf::FlateEncode(std::string(1 << 20, '\0'));
    testpdf::PdfBuilder b;
    std::string names;
    for (int i = 0; i < 20; ++i)
        names += "(" + std::to_string(i) + ".xml) " + std::to_string(100 + 2 * i) + " 0 R ";
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + names + "] >> >> >>");
    b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (int i = 0; i < 20; ++i) {
        b.object(100 + 2 * i, "<< /Type /Filespec /F (" + std::to_string(i) + ".xml) /EF << /F " + std::to_string(101 + 2 * i) + " 0 R >> >>");
        b.stream(101 + 2 * i, "/Type /EmbeddedFile /Filter /FlateDecode", bomb);
    }
    b.finish(b.classicXref("/Size 140 /Root 1 0 R"));
    platform::TMemoryStream stream(b.bytes());
    pdf::TSmartPDFLink link(stream, "");
    ASSERT_TRUE(link.OK());
    const std::vector<pdf::TAttachmentInfo> list = pdf::ListAttachments(*link.Document(), 16 << 20);
    ASSERT_EQ(list.size(), 20U);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].size, i < 8 ? 1 << 20 : -1) << i;
    for (const pdf::TAttachmentInfo &item : pdf::ListAttachments(*link.Document(), 0))
        EXPECT_EQ(item.size, -1);
}

// What qpdf attaches, rewritten with object streams and a cross-reference stream, is found.
TEST(Attachments, QpdfsAttachmentInObjectStreamsIsFound) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    testsupport::TempDir dir;
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    b.finish(b.classicXref("/Size 4 /Root 1 0 R"));
    std::ofstream(dir / "plain.pdf", std::ios::binary) << b.bytes();
    std::ofstream(dir / "ZUGFeRD-invoice.xml", std::ios::binary) << "<rsm:CrossIndustryDocument/>";
    const std::string d = testsupport::shellQuoted(dir.path().string());
    ASSERT_EQ(testsupport::runCommand("cd " + d + " && qpdf plain.pdf --add-attachment ZUGFeRD-invoice.xml --mimetype=text/xml -- "
                                      "attached.pdf && qpdf attached.pdf --object-streams=generate packed.pdf"),
              0);
    ASSERT_NE(testsupport::readFile(dir / "packed.pdf").find("/ObjStm"), std::string::npos);
    pdf::TSmartPDFLink link(dir / "packed.pdf", "", true);
    ASSERT_TRUE(link.OK());
    const std::vector<pdf::TAttachmentInfo> list = pdf::ListAttachments(*link.Document(), 1 << 20);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].name, "ZUGFeRD-invoice.xml");
    bool tooLarge = false;
    EXPECT_EQ(pdf::AttachmentBytes(*link.Document(), 0, 1 << 20, tooLarge), std::optional<std::string>("<rsm:CrossIndustryDocument/>"));
}
