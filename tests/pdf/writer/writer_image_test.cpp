#include <gtest/gtest.h>

#include "pdf/canvas/bitmap.h"
#include "pdf/images/jpeg_image.h"
#include "pdf/writer/pdf_image.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "writer_test_support.h"

namespace {

using namespace pdfwriter;
using writertest::MemoryDocument;

platform::Dib oneBit(const std::vector<std::uint32_t> &palette)
{
    platform::Dib dib;
    dib.NewImage(9, 3, platform::dfBlackWhite, &palette);
    dib.SetPixelIndex(0, 0, 1);
    dib.SetPixelIndex(4, 1, 1);
    return dib;
}

// The whole object around the first place that holds needle.
std::string objectWith(const std::string &pdf, const std::string &needle)
{
    const std::size_t at = pdf.find(needle);
    if (at == std::string::npos) return {};
    const std::size_t start = pdf.rfind(" 0 obj\r\n", at);
    const std::size_t begin = pdf.rfind("\r\n", start) + 2;
    return pdf.substr(begin, pdf.find("endobj", at) - begin);
}

int numberOf(const std::string &object) { return std::stoi(object); }

TEST(WriterImageTest, DictionariesOfTheEncodings)
{
    MemoryDocument m;
    m.doc.BeginDoc();
    TPDFPage &page = *m.doc.CurrentPage();
    const int fax = m.doc.AddImage(oneBit({0x000000, 0xFFFFFF}), icFaxGroup4);
    const int inverted = m.doc.AddImage(oneBit({0xFFFFFF, 0x000000}), icFaxGroup3);
    platform::Dib colour;
    colour.NewImage(5, 4, platform::dfTrueColor);
    colour.SetPixel(0, 3, 0x00FF00);  // bottom-left: the transparent colour of the mask
    const int mask = m.doc.AddImage(colour, icFlate, -1, true);
    const int masked = m.doc.AddImage(colour, icDCT, -1, false, mask);
    EXPECT_THROW(m.doc.AddImage(colour, icFaxGroup4), platform::Exception);
    EXPECT_THROW(m.doc.AddImage(colour, icFlate, -1, true, mask), TPDFException);
    EXPECT_THROW(m.doc.AddImage(colour, icFlate, -1, false, 9), TPDFException);
    EXPECT_THROW(m.doc.AddImage(colour, icFlate, -1, false, fax), TPDFException);
    EXPECT_EQ(m.doc.Images().GetCount(), 4);
    EXPECT_EQ(m.doc.Images().GetImage(1).Name(), "Im1");
    for (int i : {fax, inverted, masked}) page.ShowImage(i, 0, 0, 10, 10, 0.0005);
    m.doc.EndDoc();
    const std::string pdf = m.Bytes();
    EXPECT_EQ(pdf.find(" cm\r\n0 0 0 0"), std::string::npos);

    const std::string faxObject = objectWith(pdf, "/DecodeParms [<</K -1 ");
    EXPECT_NE(faxObject.find("/ColorSpace /DeviceGray\r\n/BitsPerComponent 1\r\n/Width 9\r\n/Height 3\r\n"
                             "/Filter [/CCITTFaxDecode]\r\n/Length "),
              std::string::npos);
    EXPECT_NE(faxObject.find("/DecodeParms [<</K -1 /Columns 9 /Rows 3>>]\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/DecodeParms [<</K 0 /Columns 9 /Rows 3/BlackIs1 true>>]\r\n"), std::string::npos);
    // A mask has no colour space: PDF forbids one beside /ImageMask true.
    const std::string maskObject = objectWith(pdf, "/ImageMask true");
    EXPECT_EQ(maskObject.find("/ColorSpace"), std::string::npos);
    EXPECT_NE(maskObject.find("/BitsPerComponent 1\r\n/Width 5\r\n/Height 4\r\n/ImageMask true\r\n"), std::string::npos);
    const std::string maskedObject = objectWith(pdf, "/Filter /DCTDecode");
    EXPECT_NE(maskedObject.find("/Mask " + std::to_string(numberOf(maskObject)) + " 0 R\r\n/Filter /DCTDecode"),
              std::string::npos);
    // The mask is written before the image that uses it, and once.
    EXPECT_LT(pdf.find(maskObject), pdf.find(maskedObject));
    EXPECT_EQ(pdf.find("/ImageMask true"), pdf.rfind("/ImageMask true"));
}

TEST(WriterImageTest, GreyJpegIsDeviceGrayAndTheFilePasses)
{
    if (!testsupport::requireTools({"qpdf"})) return;
    pdf::TPDFBitmap bitmap(16, 8);
    pdf::TPDFJPEGImage source;
    source.Grayscale = true;
    source.Assign(bitmap);
    std::string bytes;
    source.SaveToStream(bytes);
    pdf::TPDFJPEGImage grey;
    grey.LoadFromStream(bytes);

    const testsupport::TempDir temp;
    TPDFWriterDocument doc;
    doc.SetFileName((temp / "jpeg.pdf").string());
    doc.BeginDoc();
    const int index = doc.AddImage(grey);
    doc.CurrentPage()->DevShowImage(index, 10, 10, 160, 80, 15);
    doc.EndDoc();
    const std::string pdf = testsupport::readFile(doc.UsedFileName());
    EXPECT_NE(pdf.find("/ColorSpace /DeviceGray\r\n/BitsPerComponent 8\r\n/Width 16\r\n/Height 8\r\n/Filter /DCTDecode"),
              std::string::npos);
    EXPECT_NE(pdf.find(" /ProcSet [/PDF /ImageB ]"), std::string::npos);
    EXPECT_TRUE(writertest::QpdfCheck(doc.UsedFileName()));
}

TEST(WriterImageTest, OffsetsBeyondFourGigabytesKeepTenDigits)
{
    // The cross-reference field holds offsets up to 9999999999 bytes; the table keeps 64 bits.
    EXPECT_EQ(IntToStrZeroPad(std::int64_t{5} << 30, 10), "5368709120");
    EXPECT_EQ(IntToStrZeroPad(17, 10), "0000000017");
}

}  // namespace
