#include "pdf/document/attachments.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "support/pdf_builder.h"

#include "platform/stream.h"

#include <gtest/gtest.h>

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
