/*
 * Checks when TSmartPDFLink opens a file and what it reports afterwards, both from a memory stream
 * and from a path. withEncrypt places a given dictionary in object 3 and names it as the trailer's
 * /Encrypt next to a two-string /ID. pagesWithCount writes the page-tree root's /Count verbatim
 * and keeps object 3 as the integer 12, so a count given as a reference has a known target. Every
 * encryption case must fail to open. Every page-count case must open and yield the number the link
 * derives from the root.
 */
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include "platform/stream.h"

#include <gtest/gtest.h>

namespace {

std::string withEncrypt(const std::string &encrypt) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.object(3, encrypt);
    b.finish(b.classicXref("/Size 4 /Root 1 0 R /Encrypt 3 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00>]"));
    return b.bytes();
}

std::string pagesWithCount(const std::string &count, const std::string &extra = "") {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [] /Count " + count + " >>");
    b.object(3, "12");
    if (!extra.empty())
        b.object(4, extra);
    b.finish(b.classicXref("/Size 5 /Root 1 0 R"));
    return b.bytes();
}

}  // namespace

TEST(SmartPDFLink, EncryptionWeDoNotUnderstandDoesNotOpen) {
    // 64 hex digits, so /O and /U each hold 32 bytes; only the head of the dictionary varies
    // between the cases.
    const std::string o32 = "<" + std::string(64, 'A') + ">";
    const std::string common = " /O " + o32 + " /U " + o32 + " /P -4";
    const char *cases[] = {
        "<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /None >> >> /StrF /StdCF /StmF /StdCF",
        "<< /Filter /Standard /V 0 /R 2",
        "<< /Filter /Standard /V 5 /R 6 /Length 256",
        "<< /Filter /Other /V 1 /R 2",
    };
    for (const char *c : cases) {
        platform::TMemoryStream stream(withEncrypt(c + common + " >>"));
        pdf::TSmartPDFLink link(stream, "");
        EXPECT_FALSE(link.OK()) << c;
    }
}

TEST(SmartPDFLink, PageCountFollowsTheRootCount) {
    struct Case {
        std::string file;
        int count;
    };
    testpdf::PdfBuilder direct;
    direct.object(1, "<< /Type /Catalog /Pages << /Type /Pages /Count 7 >> >>");
    direct.finish(direct.classicXref("/Size 2 /Root 1 0 R"));
    // Worked values: "3 0 R" is followed to object 3 and gives 12, a name gives 1, a negative
    // count gives 0, and 99999999999 is clamped to 2147483647, the largest int.
    const Case cases[] = {
        {pagesWithCount("0"), 0},
        {pagesWithCount("3 0 R"), 12},
        {pagesWithCount("/None"), 1},
        {pagesWithCount("-5"), 0},
        {pagesWithCount("99999999999"), 2147483647},
        {direct.bytes(), 7},  // a Pages dictionary written into the catalog is read as a referenced one
    };
    for (const auto &c : cases) {
        platform::TMemoryStream stream(c.file);
        pdf::TSmartPDFLink link(stream, "");
        ASSERT_TRUE(link.OK());
        EXPECT_EQ(link.Document()->GetPageCount(), c.count);
    }
}

TEST(SmartPDFLink, MissingDamagedAndReadOnlyFiles) {
    testsupport::TempDir dir;
    // The third argument is true for these two opens and false below, where ReadOnlyAccess then
    // reports false.
    EXPECT_FALSE(pdf::TSmartPDFLink(dir / "missing.pdf", "", true).OK());
    testsupport::writeFile(dir / "junk.pdf", "not a pdf at all");
    EXPECT_FALSE(pdf::TSmartPDFLink(dir / "junk.pdf", "", true).OK());
    testsupport::writeFile(dir / "ok.pdf", pagesWithCount("2"));
    pdf::TSmartPDFLink readWrite(dir / "ok.pdf", "", false);
    ASSERT_TRUE(readWrite.OK());
    EXPECT_FALSE(readWrite.ReadOnlyAccess());
    EXPECT_EQ(readWrite.Document()->GetPageCount(), 2);
}
