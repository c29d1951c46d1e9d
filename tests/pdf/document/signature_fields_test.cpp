#include "pdf/document/signature_fields.h"

#include "pdf/document/smart_pdf_link.h"
#include "platform/stream.h"
#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pdf;

// The gap a range may leave out is the Contents hex string exactly: its delimiters, its digits
// (white space between them allowed) and the very bytes the dictionary holds.
TEST(SignatureByteRange, RefusesRangesThatDoNotCoverAllButContents) {
    const std::string file = "AAAA<01 02>BBBB";
    const std::string contents = "\x01\x02";
    struct Case {
        std::int64_t range[4];
        std::string contents;
        std::string refusal;
    } cases[] = {
        {{0, 4, 11, 4}, contents, ""},
        {{1, 3, 11, 4}, contents, "ByteRange beginnt nicht bei 0"},
        {{0, 7, 5, 10}, contents, "ByteRange überlappt"},
        {{0, 4, 11, 5}, contents, "ByteRange zeigt hinter das Dateiende"},
        {{0, 4, 16, 0}, contents, "ByteRange zeigt hinter das Dateiende"},
        {{0, -4, 11, 4}, contents, "ByteRange enthält einen negativen Wert"},
        {{0, 3, 11, 4}, contents, "ByteRange lässt mehr als /Contents aus"},
        {{0, 4, 12, 3}, contents, "ByteRange lässt mehr als /Contents aus"},
        {{0, 5, 11, 4}, contents, "ByteRange lässt mehr als /Contents aus"},
        // Another hex string in the gap than the dictionary's Contents.
        {{0, 4, 11, 4}, "\x01\x03", "ByteRange lässt mehr als /Contents aus"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.range[0]) + " " + std::to_string(c.range[1]) + " " + std::to_string(c.range[2]) +
                     " " + std::to_string(c.range[3]));
        EXPECT_EQ(ByteRangeRefusal(c.range, file, c.contents), c.refusal);
    }
}

TEST(SignatureByteRange, RevisionsEndAfterEachEofAndItsLineEnd) {
    const std::string file = "%PDF-1.7\n...%%EOF\r\n...%%EOF\n..%%EOF";
    EXPECT_EQ(RevisionEnds(file), (std::vector<std::int64_t>{19, 28, 35}));
    EXPECT_EQ(RevisionAt(19, file), 1);
    EXPECT_EQ(RevisionAt(17, file), 1) << "a range may stop right after %%EOF";
    EXPECT_EQ(RevisionAt(27, file), 2);
    EXPECT_EQ(RevisionAt(35, file), 3);
    EXPECT_EQ(RevisionAt(20, file), 0);
}

// A signed field below a parent, in a file with one update after the signed revision (the range
// is to end at the first %%EOF).
std::string signedFile(const std::string &rangeText) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >>");
    b.object(4, "<< /T (Vertrag) /Kids [5 0 R] >>");
    b.object(5, "<< /FT /Sig /Parent 4 0 R /T (Eins) /V 6 0 R /Type /Annot /Subtype /Widget /Rect [10 20 110 60] >>");
    b.object(6, "<< /Type /Sig /SubFilter /adbe.pkcs7.detached /ByteRange " + rangeText +
                    " /Contents <3082> /M (D:20261214100000Z) /Reason <FEFF00C4006E> /Location (Berlin) /Name (Erika)"
                    " /Reference [<< /TransformMethod /DocMDP /TransformParams << /P 1 >> >>] >>");
    const std::size_t first = b.classicXref("/Size 7 /Root 1 0 R");
    b.finish(first);
    b.object(7, "<< /Note (nach dem Signieren) >>");
    b.finish(b.classicXref("/Size 8 /Root 1 0 R /Prev " + std::to_string(first), true));
    return b.bytes();
}

TEST(SignatureFields, ReadsTheSignedFieldWithItsRangeRevisionAndPage) {
    // The range is laid out once with room for its numbers, then filled in.
    const std::string placeholder = "[0 000000 000000 000000]";
    std::string bytes = signedFile(placeholder);
    const std::size_t open = bytes.find("/Contents <") + 10, close = bytes.find('>', open) + 1;
    const std::size_t end = bytes.find("%%EOF") + 6;
    char range[32];
    std::snprintf(range, sizeof range, "[0 %06zu %06zu %06zu]", open, close, end - close);
    bytes.replace(bytes.find(placeholder), placeholder.size(), range);

    platform::TMemoryStream stream(bytes);
    TSmartPDFLink link(stream, "");
    ASSERT_TRUE(link.OK());
    const auto fields = ReadSignatureFields(*link.Document(), bytes);
    ASSERT_EQ(fields.size(), 1u);
    const TPDFSignatureField &f = fields[0];
    EXPECT_EQ(f.refusal, "");
    EXPECT_EQ(f.fieldName, "Vertrag.Eins");
    EXPECT_EQ(f.subFilter, "adbe.pkcs7.detached");
    EXPECT_FALSE(f.documentTimestamp);
    EXPECT_EQ(f.contents, "\x30\x82");
    EXPECT_EQ(f.signingTime, "D:20261214100000Z");
    EXPECT_EQ(f.reason, "Än");
    EXPECT_EQ(f.location, "Berlin");
    EXPECT_EQ(f.name, "Erika");
    EXPECT_EQ(f.permissions.docMdp, 1);
    EXPECT_EQ(f.signedEnd, std::int64_t(end));
    EXPECT_EQ(f.revision, 1);
    EXPECT_EQ(f.revisions, 2);
    EXPECT_EQ(f.page, 0);
    EXPECT_EQ(f.rect[2], 110);

    // A range that is not four numbers is refused, and the field still listed.
    const std::string broken = signedFile("[0 12 (x) 4]");
    platform::TMemoryStream brokenStream(broken);
    TSmartPDFLink brokenLink(brokenStream, "");
    const auto refused = ReadSignatureFields(*brokenLink.Document(), broken);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].refusal, "ByteRange ist keine Liste aus vier Zahlen");
}

}  // namespace
