/*
 * Drives the writer document through an in-memory target and checks the bytes it produces: a
 * one-page document against a full golden file, the object and cross-reference layout once an
 * image or extra pages are added, and the rules that guard settings before, during and after
 * BeginDoc. Each document whose bytes are read is opened with BeginDoc and finished with EndDoc
 * first. Pages and images are only added in between. Settings that shape the header or the
 * encryption can only be changed before BeginDoc.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "pdf/filters/flate.h"
#include "platform/file_fault.h"
#include "pdf/writer/pdf_image.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "writer_test_support.h"

namespace {

using pdfwriter::TPDFException;
using writertest::MemoryDocument;

// Numbers in the writer never follow the locale: the goldens run under a German one.
class GermanLocale {
public:
    // The current name is copied into old_ before the new locale is set, because the pointer
    // setlocale returns can be overwritten by the next call; the destructor puts it back for later
    // tests.
    GermanLocale() : old_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    ~GermanLocale() { std::setlocale(LC_ALL, old_.c_str()); }

private:
    std::string old_;
};

// Golden file of a document with one empty page; each cross-reference entry is its object's byte
// offset, e.g. object 3 at 17, after the 10 bytes of the version line and the 7 of the binary
// comment line.
const char kEmptyDocument[] =
    "%PDF-1.3\r\n"
    "%\xD2\xE5\xD1\xF2" "\r\n"
    "3 0 obj\r\n"
    "<</Creator (Brindoll program)\r\n"
    "/CreationDate (D:20240305140709)\r\n"
    "/Producer (Brindoll 3.x)\r\n"
    "/Author (Windows 9x/NT/2000/XP User)\r\n"
    "/Title (No Title)\r\n"
    "/Subject (None)\r\n"
    "/Keywords (Brindoll)\r\n"
    ">>\r\n"
    "endobj\r\n"
    "1 0 obj\r\n"
    "<</Type /Pages\r\n"
    "/Kids [\r\n"
    "2 0 R\r\n"
    "]\r\n"
    "/Count 1\r\n"
    ">>\r\n"
    "endobj\r\n"
    "4 0 obj\r\n"
    "<< /ProcSet [/PDF ]\r\n"
    ">>\r\n"
    "endobj\r\n"
    "5 0 obj\r\n"
    "<</Length 6\r\n"
    ">>\r\n"
    "stream\r\n"
    "q\r\n"
    "Q\r\n"
    "\r\n"
    "endstream\r\n"
    "endobj\r\n"
    "2 0 obj\r\n"
    "<</Type /Page\r\n"
    "/Parent 1 0 R\r\n"
    "/Resources 4 0 R\r\n"
    "/Contents [5 0 R]\r\n"
    "/MediaBox [0 0 595 842]\r\n"
    ">>\r\n"
    "endobj\r\n"
    "6 0 obj\r\n"
    "<</Type /Catalog\r\n"
    " /Pages 1 0 R\r\n"
    "/PageLayout /SinglePage\r\n"
    "/PageMode /UseNone\r\n"
    ">>\r\n"
    "endobj\r\n"
    "xref\r\n"
    "0 7\r\n"
    "0000000000 65535 f\r\n"
    "0000000225 00000 n\r\n"
    "0000000394 00000 n\r\n"
    "0000000017 00000 n\r\n"
    "0000000291 00000 n\r\n"
    "0000000333 00000 n\r\n"
    "0000000507 00000 n\r\n"
    "trailer\r\n"
    "<<\r\n"
    "/Size 7\r\n"
    "/Root 6 0 R\r\n"
    "/Info 3 0 R\r\n"
    "/ID [<ee8cb43cd956177d563aec018e2e65a2><ee8cb43cd956177d563aec018e2e65a2>]\r\n"
    ">>\r\n"
    "startxref\r\n"
    "606\r\n"
    "%%EOF\r\n"
    ;

TEST(WriterDocumentTest, BeginThenEndGivesTheGoldenFile)
{
    // Held for the whole test, so EndDoc writes its numbers under a locale whose decimal separator
    // is a comma.
    const GermanLocale german;
    MemoryDocument m;
    m.doc.BeginDoc();
    m.doc.EndDoc();
    // sizeof counts the literal's terminating zero, hence the minus one; the bytes are compared
    // whole, so any change of order, spacing or offsets fails.
    EXPECT_EQ(m.Bytes(), std::string(kEmptyDocument, sizeof kEmptyDocument - 1));
    EXPECT_FALSE(m.doc.Printing());
}

TEST(WriterDocumentTest, OneBitmapGivesTheObjectOrder)
{
    MemoryDocument m;
    m.doc.BeginDoc();
    platform::Dib dib;
    // Colours are 0xRRGGBB, so the first pixel is blue and the second red.
    dib.NewImage(2, 1, platform::dfTrueColor);
    dib.SetPixel(0, 0, 0x0000FF);
    dib.SetPixel(1, 0, 0xFF0000);
    const int index = m.doc.AddImage(dib, pdfwriter::icFlate);
    m.doc.CurrentPage()->DevShowImage(index, 0, 0, 2, 1, 0);
    m.doc.EndDoc();
    const std::string pdf = m.Bytes();
    std::size_t last = 0;
    // Headers must appear in this order: the image comes as object 4, ahead of the objects that
    // refer to it, and the catalog moves from 6 to 7.
    for (const char *header : {"3 0 obj", "1 0 obj", "4 0 obj", "5 0 obj", "6 0 obj", "2 0 obj", "7 0 obj"}) {
        const std::size_t at = pdf.find(header);
        ASSERT_NE(at, std::string::npos) << header;
        EXPECT_GT(at, last) << header;
        last = at;
    }
    // Seven objects plus the free entry 0 give /Size 8.
    EXPECT_NE(pdf.find("/Size 8\r\n"), std::string::npos);
    // The image example: blue then red deflates the bytes 00 00 FF FF 00 00.
    const std::string image = "4 0 obj\r\n<</Type /XObject\r\n/Subtype /Image\r\n/ColorSpace /DeviceRGB\r\n"
                              "/BitsPerComponent 8\r\n/Width 2\r\n/Height 1\r\n/Filter /FlateDecode\r\n/Length ";
    ASSERT_NE(pdf.find(image), std::string::npos);
    // The expected stream comes from the same deflate helper, so the check covers /Length and the
    // exact bytes between stream and endstream.
    const std::string packed = pdf::FlateCompressText(std::string("\0\0\xFF\xFF\0\0", 6), 2);
    EXPECT_NE(pdf.find("/Length " + std::to_string(packed.size()) + "\r\n>>\r\nstream\r\n" + packed + "\r\nendstream"),
              std::string::npos);
    EXPECT_NE(pdf.find(" /ProcSet [/PDF /ImageC ]\r\n /XObject <<\r\n/Im0 4 0 R\r\n>>"), std::string::npos);
    // The first matrix moves the image's bottom to 842 - 0 - 1 = 841 on the 842-point page, so
    // device y counts from the top; the second scales the unit square to 2 by 1.
    EXPECT_NE(pdf.find("q\r\n1 0 0 1 0 841 cm\r\n2 0 0 1 0 0 cm\r\n/Im0 Do\r\nQ\r\n"), std::string::npos);
}

TEST(WriterDocumentTest, CrossReferenceEntriesAreTwentyBytesAndStartxrefPointsAtXref)
{
    MemoryDocument m;
    m.doc.BeginDoc();
    m.doc.NewPage();
    m.doc.NewPage();
    m.doc.EndDoc();
    const std::string pdf = m.Bytes();
    // find returns the table's keyword, since it comes before startxref, whose last letters also
    // spell xref.
    const std::size_t xref = pdf.find("xref\r\n");
    const std::size_t startxref = pdf.rfind("startxref\r\n");
    // Skips the 11 bytes of startxref and its line break; stoul stops at the line break after the
    // number.
    EXPECT_EQ(std::stoul(pdf.substr(startxref + 11)), xref);
    const std::size_t trailer = pdf.find("trailer\r\n");
    const std::string table = pdf.substr(xref + 6, trailer - xref - 6);
    const std::size_t header = table.find("\r\n") + 2;
    // Three pages of three objects each plus info, page tree and catalog make 12 objects; with the
    // free entry 0 the subsection counts 13.
    EXPECT_EQ(table.substr(0, header), "0 13\r\n");
    EXPECT_EQ((table.size() - header) % 20, 0u);
    EXPECT_EQ(table.substr(header, 20), "0000000000 65535 f\r\n");
    // Entry k describes object k, so each offset must land on that object's header; entry 0 is the
    // free head and is skipped.
    for (std::size_t at = header + 20; at < table.size(); at += 20) {
        const std::size_t offset = std::stoul(table.substr(at, 10));
        const int number = static_cast<int>((at - header) / 20);
        EXPECT_EQ(pdf.substr(offset, std::to_string(number).size() + 6), std::to_string(number) + " 0 obj");
    }
    // BeginDoc opens the first page, so two NewPage calls give three.
    EXPECT_NE(pdf.find("/Count 3\r\n"), std::string::npos);
}

TEST(WriterDocumentTest, SettingsFollowTheirRules)
{
    MemoryDocument m;
    // 128-bit keys raise the version to 1.4; setting 1.3 afterwards brings the key length back to
    // 40 bits.
    m.doc.SetProtectionKeyLength(pdfwriter::kl128);
    EXPECT_EQ(m.doc.Version(), pdfwriter::v14);
    m.doc.SetVersion(pdfwriter::v13);
    EXPECT_EQ(m.doc.ProtectionKeyLength(), pdfwriter::kl40);
    m.doc.PageLayout = pdfwriter::plTwoColumnLeft;
    m.doc.ViewerPreferences = {pdfwriter::vpCenterWindow, pdfwriter::vpHideToolBar};
    m.doc.DocumentInfo().Title = "a(b)c\\d";

    // Before BeginDoc there is no page to get or add to, and nothing to abort.
    EXPECT_THROW(m.doc.NewPage(), TPDFException);
    EXPECT_THROW(m.doc.GetPage(0), TPDFException);
    EXPECT_THROW(m.doc.Abort(), TPDFException);
    m.doc.BeginDoc();
    // Once open, a second BeginDoc, the file name and the protection settings are refused.
    EXPECT_THROW(m.doc.BeginDoc(), TPDFException);
    EXPECT_THROW(m.doc.SetFileName("x.pdf"), TPDFException);
    EXPECT_THROW(m.doc.SetProtectionEnabled(true), TPDFException);
    EXPECT_THROW(m.doc.SetProtectionKeyLength(pdfwriter::kl128), TPDFException);
    EXPECT_THROW(m.doc.GetPage(-1), TPDFException);
    EXPECT_THROW(m.doc.GetPage(1), TPDFException);
    EXPECT_NO_THROW(m.doc.GetPage(0));
    m.doc.EndDoc();
    const std::string pdf = m.Bytes();
    // The preferences come out in the writer's own order, HideToolbar before CenterWindow, not in
    // the order of the braces.
    EXPECT_NE(pdf.find("/PageLayout /TwoColumnLeft\r\n/ViewerPreferences <<\r\n/HideToolbar true\r\n"
                       "/CenterWindow true\r\n>>\r\n/PageMode /UseNone\r\n"),
              std::string::npos);
    // Parentheses and backslashes in a literal string are escaped with a backslash.
    EXPECT_NE(pdf.find("/Title (a\\(b\\)c\\\\d)\r\n"), std::string::npos);

    MemoryDocument onePass;
    onePass.doc.SetOnePass(true);
    onePass.doc.BeginDoc();
    // In one-pass mode a page cannot be fetched by index, not even the current one, yet the page
    // count is still written.
    EXPECT_THROW(onePass.doc.GetPage(0), TPDFException);
    onePass.doc.NewPage();
    onePass.doc.EndDoc();
    EXPECT_NE(onePass.Bytes().find("/Count 2"), std::string::npos);
}

}  // namespace
