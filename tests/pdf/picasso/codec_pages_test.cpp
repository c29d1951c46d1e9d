// Pages that other readers draw and this engine once left blank or wrong: JPEG 2000 and JBIG2
// images (refined ones among them), JPEGs with a Decode array, inverted CMYK and YCCK JPEGs, Indexed over Lab and ICCBased,
// colour-key masks, UserUnit and unusable page boxes. Each is made at test time and judged
// against MuPDF as the corpus is (SSIM and the marks it leaves out).
#include <gtest/gtest.h>

#include <QImage>
#include <QBuffer>
#include <QPainter>

#include <functional>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "support/cmyk_jpeg.h"
#include "support/jbig2_cases.h"
#include "support/jbig2_encoder.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"

namespace {

using testsupport::TempDir;

// Length counts only the data bytes, not the newline written before "endstream". An empty dict
// gives "<<  /Length n >>", which is still a valid dictionary.
std::string streamObject(const std::string &dict, const std::string &data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page PDF: a light gray band (so that transparency shows) under image object 5 drawn
// over most of the page; objects 6 and on follow.
std::string imagePage(const std::string &image, const std::vector<std::string> &extra = {},
                      const std::string &pageKeys = "/MediaBox [0 0 200 150]", const std::string &prefix = "") {
    // Object numbers come from list order, counting from 1, as the catalog's own "2 0 R" and
    // "/Kids [3 0 R]" rely on. The content fills a band 30 high across the full width at y 60. It
    // then sets the 0.8 0 0 fill colour, which a stencil mask paints in. Last it draws the image
    // into the 180 by 130 rectangle at 10,10. `prefix` goes before all of this.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R " + pageKeys + " /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
        streamObject("", prefix + "0.6 g 0 60 200 30 re f 0.8 0 0 rg q 180 0 0 130 10 10 cm /Im0 Do Q"),
        image,
    };
    // Objects in `extra` are numbered 6, 7 and so on, so a case's image dictionary can refer to "6
    // 0 R".
    objects.insert(objects.end(), extra.begin(), extra.end());
    return testsupport::pdfOfObjects(objects, "%PDF-1.5");
}

// A picture with gradients and sharp marks, the alpha fading from left to right when asked.
QImage picture(int w, int h, QImage::Format format) {
    QImage im(w, h, QImage::Format_ARGB32);
    // Red ramps with x, green with y, and blue is (x*y) mod 256. Alpha falls from 255 at the left
    // edge. For w = 80, at x = 79 it is 255 - 79*200/80 = 255 - 197 = 58.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x * y) % 256, 255 - x * 200 / w));
    QPainter p(&im);
    p.setPen(QPen(Qt::black, std::max(1, w / 40)));
    p.setBrush(QColor(250, 40, 60));
    p.drawEllipse(w / 8, h / 8, w / 2, h / 2);
    p.drawLine(0, h - 1, w - 1, 0);
    p.end();
    // Only Format_ARGB32 keeps the fading alpha. Converting to RGB888 or a grayscale format drops
    // it.
    return format == QImage::Format_ARGB32 ? im : im.convertToFormat(format);
}

// A JPEG 2000 file of the picture made by opj_compress; empty when the tool failed.
std::string jpx(const TempDir &dir, const QImage &image, const std::string &name, const std::string &options = "") {
    // The picture goes to a PNG beside the output file, and opj_compress reads that PNG. Cases
    // choose a .jp2 or .j2k extension on `name`, and the tool picks its output format from that
    // extension. Paths are single-quoted for the shell, and the tool's output is discarded.
    const auto png = dir / (name + ".png"), out = dir / name;
    if (!image.save(QString::fromStdString(png.string())) ||
        testsupport::runCommand("opj_compress -i '" + png.string() + "' -o '" + out.string() + "' " + options +
                                " >/dev/null 2>&1") != 0)
        return {};
    // An empty result makes the case's maker return an empty string. The test then stops at "the
    // fixture was not made".
    return testsupport::readFile(out);
}

std::string jpeg(const QImage &image, const char *format = "JPG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt encodes at quality 90. The save result is not checked, so a failed encode leaves `bytes`
    // empty.
    image.save(&buffer, format, 90);
    return bytes.toStdString();
}

// Text-like black marks on white: bars, a frame and a diagonal, 1 = black.
testsupport::BilevelRows bilevel(int w, int h) {
    // All h rows start with w zeros, meaning white.
    testsupport::BilevelRows rows(static_cast<std::size_t>(h), std::vector<std::uint8_t>(static_cast<std::size_t>(w)));
    // A pixel is black in any of three cases. First, within 3 of any edge (the frame). Second, in
    // a bar: rows where (y/6)%3 == 1 (y 6–11, 24–29, …) crossed with columns where (x/9)%2 == 0
    // and x > 10 (x 18–26, 36–44, …). Third, within 1 of the diagonal. For 120 by 90 at x = 40,
    // x*h/w is 30, so y 29–31 are black.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y][x] = x < 3 || y < 3 || x >= w - 3 || y >= h - 3 || ((y / 6) % 3 == 1 && (x / 9) % 2 == 0 && x > 10) ||
                         std::abs(x * h / w - y) < 2;
    return rows;
}

// `make` returns the whole PDF, or an empty string when a fixture could not be built.
struct PageCase {
    const char *name;
    std::function<std::string(const TempDir &)> make;
};
// Lets gtest print a case by its name rather than dumping the std::function.
void PrintTo(const PageCase &c, std::ostream *os) { *os << c.name; }

const PageCase kCases[] = {
    {"jpxRgbNoColorSpace",
     [](const TempDir &d) {
         // There is no /ColorSpace or /BitsPerComponent, so both must come from the JPEG 2000 data
         // itself.
         const std::string data = jpx(d, picture(180, 130, QImage::Format_RGB888), "rgb.jp2");
         return data.empty() ? data : imagePage(streamObject("/Type /XObject /Subtype /Image /Width 180 /Height 130 /Filter /JPXDecode", data));
     }},
    {"jpxGrayCodestream",
     [](const TempDir &d) {
         // The .j2k name asks for a bare codestream, with the colour space given in the dictionary
         // instead.
         const std::string data = jpx(d, picture(180, 130, QImage::Format_Grayscale8), "gray.j2k");
         return data.empty() ? data
                             : imagePage(streamObject("/Type /XObject /Subtype /Image /Width 180 /Height 130 /ColorSpace /DeviceGray "
                                                      "/BitsPerComponent 8 /Filter /JPXDecode",
                                                      data));
     }},
    {"jpxGray16",
     [](const TempDir &d) {
         // The picture is converted to 16-bit grayscale before it is saved. The dictionary again
         // leaves colour space and depth to the data.
         const std::string data = jpx(d, picture(180, 130, QImage::Format_Grayscale16), "gray16.jp2");
         return data.empty() ? data : imagePage(streamObject("/Type /XObject /Subtype /Image /Width 180 /Height 130 /Filter /JPXDecode", data));
     }},
    {"jpxAlphaSMaskInData",
     [](const TempDir &d) {
         // ARGB32 keeps the fading alpha. /SMaskInData 1 asks for that alpha to come from the JPX
         // data. The gray band should show more strongly towards the right.
         const std::string data = jpx(d, picture(80, 60, QImage::Format_ARGB32), "rgba.jp2");
         return data.empty() ? data
                             : imagePage(streamObject("/Type /XObject /Subtype /Image /Width 80 /Height 60 /SMaskInData 1 "
                                                      "/Filter /JPXDecode",
                                                      data));
     }},
    {"jpxLargeShownSmall",
     [](const TempDir &d) {
         // "-n 6" asks opj_compress for six resolution levels. The 1500 by 1100 image is drawn
         // into a 180 by 130 point rectangle, far below full size.
         const std::string data = jpx(d, picture(1500, 1100, QImage::Format_RGB888), "large.jp2", "-n 6");
         return data.empty() ? data
                             : imagePage(streamObject("/Type /XObject /Subtype /Image /Width 1500 /Height 1100 /ColorSpace /DeviceRGB "
                                                      "/BitsPerComponent 8 /Filter /JPXDecode",
                                                      data));
     }},
    {"jbig2GenericGray",
     [](const TempDir &) {
         // A 1-bit DeviceGray image decoded from a JBIG2 generic region of the bilevel marks.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 120 /Height 90 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 1 /Filter /JBIG2Decode",
                                       testsupport::Jbig2GenericPage(bilevel(120, 90))));
     }},
    {"jbig2GenericDecodeInverted",
     [](const TempDir &) {
         // The same stream, but Decode [1 0] swaps the two sample values. Marks and background
         // trade places.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 120 /Height 90 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 1 /Decode [1 0] /Filter /JBIG2Decode",
                                       testsupport::Jbig2GenericPage(bilevel(120, 90))));
     }},
    {"jbig2StencilMask",
     [](const TempDir &) {
         // As a stencil mask, the marks are painted in the 0.8 0 0 fill colour the content sets
         // before Do. The rest leaves the band and page showing.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 120 /Height 90 /ImageMask true "
                                       "/Filter /JBIG2Decode",
                                       testsupport::Jbig2GenericPage(bilevel(120, 90))));
     }},
    {"dctDecodeInverted",
     [](const TempDir &) {
         // Decode [1 0] on an 8-bit gray JPEG inverts every sample after decoding.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 90 /Height 70 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8 /Decode [1 0] /Filter /DCTDecode",
                                       jpeg(picture(90, 70, QImage::Format_Grayscale8))));
     }},
    {"dctCmykAdobe",
     [](const TempDir &) {
         // The CMYK JPEG comes from the test helper at 64 by 16, from four colour tuples.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 64 /Height 16 /ColorSpace /DeviceCMYK "
                                       "/BitsPerComponent 8 /Filter /DCTDecode",
                                       testsupport::CmykJpeg(64, 16, {{255, 255, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 0}, {200, 100, 255, 255}},
                                                             true, 95)));
     }},
    {"dctYcck",
     [](const TempDir &) {
         // The arguments match dctCmykAdobe except for one more trailing argument to CmykJpeg.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 64 /Height 16 /ColorSpace /DeviceCMYK "
                                       "/BitsPerComponent 8 /Filter /DCTDecode",
                                       testsupport::CmykJpeg(64, 16, {{255, 255, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 0}, {200, 100, 255, 255}},
                                                             true, 95, true)));
     }},
    {"dctCmykAdobeDecodeInverted",
     [](const TempDir &) {
         // The data is the same as dctYcck. Decode [1 0 1 0 1 0 1 0] inverts each of the four
         // components.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 64 /Height 16 /ColorSpace /DeviceCMYK "
                                       "/BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode",
                                       testsupport::CmykJpeg(64, 16, {{255, 255, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 0}, {200, 100, 255, 255}},
                                                             true, 95, true)));
     }},
    {"indexedOverLab",
     [](const TempDir &) {
         // The base is Lab with only /WhitePoint and /Range for a* and b* given. The lookup holds
         // hival + 1 = 4 entries of three bytes. The eight samples are indices 0,1,2,3 on the
         // first row and 3,2,1,0 on the second.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
                                       "/ColorSpace [/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>] 3 "
                                       "<ff8080 108080 80ff40 c03070>]",
                                       std::string("\0\1\2\3\3\2\1\0", 8)));
     }},
    {"indexedOverICCBased",
     [](const TempDir &) {
         // Object 6 is the ICCBased stream. Its data is not an ICC profile, so /N 3 is all a
         // reader has to go on for the base space.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
                                       "/ColorSpace [/Indexed [/ICCBased 6 0 R] 3 <ff0000 00ff00 0000ff 202020>]",
                                       std::string("\0\1\2\3\3\2\1\0", 8)),
                          {streamObject("/N 3", "not a profile the renderer reads")});
     }},
    {"colourKeyMask",
     [](const TempDir &) {
         // Each sample is three bytes (R, G, B), with 40 × 30 samples row after row.
         std::string data;
         for (int i = 0; i < 40 * 30; ++i)
             data += (i % 40) / 10 % 2 ? std::string("\x10\xf0\x10", 3) : std::string("\xf0\x10\x10", 3);
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceRGB "
                                       "/BitsPerComponent 8 /Mask [0 40 200 255 0 40]",
                                       data));
     }},
    {"userUnit",
     [](const TempDir &) {
         // MediaBox 100 by 75 at /UserUnit 2 is a 200 by 150 point page, the same size as the
         // other cases. The width and height checks against MuPDF show whether the unit was
         // applied.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8",
                                       std::string("\0\x80\xc0\0", 4)),
                          {}, "/MediaBox [0 0 100 75] /UserUnit 2");
     }},
    {"zeroMediaBox",
     [](const TempDir &) {
         // A MediaBox with no area at all.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8",
                                       std::string("\0\x80\xc0\0", 4)),
                          {}, "/MediaBox [0 0 0 0]");
     }},
    {"invertedMediaBoxZeroCropBox",
     [](const TempDir &) {
         // The MediaBox corners are given upper-right first. The CropBox is a single point inside
         // it.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8",
                                       std::string("\0\x80\xc0\0", 4)),
                          {}, "/MediaBox [200 150 0 0] /CropBox [50 50 50 50]");
     }},
    {"cropBoxOutsideMediaBox",
     [](const TempDir &) {
         // The CropBox reaches beyond the MediaBox to the left, bottom and top but stops inside on
         // the right, at 120. The page is also rotated by 90.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8",
                                       std::string("\0\x80\xc0\0", 4)),
                          {}, "/MediaBox [0 0 200 150] /CropBox [-50 -50 120 400] /Rotate 90");
     }},
    // CJK text in a font that is not embedded, its codes UCS-2 values through a predefined CMap
    // (as ReportLab writes it): once drawn as glyph indices of a Latin face, so nothing showed.
    {"type0UnicodeCMapNotEmbedded",
     [](const TempDir &) {
         // This page is built directly, not through imagePage, so objects 5–7 are the Type0 font,
         // its CIDFont and its descriptor. The string is 16 bytes, read as two-byte codes under
         // UniJIS-UCS2-H, giving eight codes. The descriptor has no FontFile entry of any kind.
         return testsupport::pdfOfObjects(
             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
              streamObject("", "BT /F1 30 Tf 10 40 Td <65E5672C8A9E306E30C630AD30B930C8> Tj ET"),
              "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /UniJIS-UCS2-H /DescendantFonts [6 0 R] >>",
              "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>",
              "<< /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 6 /FontBBox [-123 -257 1001 910] /ItalicAngle 0 "
              "/Ascent 723 /Descent -241 /CapHeight 709 /StemV 69 >>"},
             "%PDF-1.5");
     }},
    {"invalidMediaBox",
     [](const TempDir &) {
         // The third MediaBox entry is a name where a number must be.
         return imagePage(streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8",
                                       std::string("\0\x80\xc0\0", 4)),
                          {}, "/MediaBox [0 0 /a 4]");
     }},
};

// The engine's drawing of page 1 at 72 dpi and at the DPI marks are counted at.
void renderOurs(const std::filesystem::path &file, testsupport::GrayImage (&ours)[2]) {
    // Fatal assertions here return only from this helper. The caller checks HasFatalFailure
    // afterwards.
    pdf::TSmartPDFLink link(file, "", true);
    ASSERT_TRUE(link.OK());
    const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(1);
    ASSERT_NE(ref, nullptr);
    // The 72 dpi drawing (index 0) is compared for size and SSIM. The kMarksDpi drawing (index 1)
    // is used to count marks.
    const int dpis[2] = {72, testsupport::kMarksDpi};
    for (int i = 0; i < 2; ++i) {
        // A fresh ResolveScope is held on the document for each render.
        pdf::TSmartPDFDocument::ResolveScope scope(*link.Document());
        std::string error;
        const pdf::TPDFBitmap bitmap =
            link.Document()->RenderPageBitmap(*ref, dpis[i], pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
        ASSERT_FALSE(bitmap.Empty()) << error;
        // The stride is passed because the bitmap's rows may be wider than Width pixels.
        ours[i] = testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
    }
}

class CodecPagesTest : public testing::TestWithParam<PageCase> {};

TEST_P(CodecPagesTest, LooksLikeMuPDFs) {
    // All three tools are required for every case, including cases that never call opj_compress.
    ASSERT_TRUE(testsupport::requireTools({"mutool", "pdftoppm", "opj_compress"}));
    TempDir dir;
    // `dir` lives for the whole test, so opj_compress's intermediate files and the MuPDF and
    // Poppler outputs share it.
    const std::string bytes = GetParam().make(dir);
    ASSERT_FALSE(bytes.empty()) << "the fixture was not made";
    const auto file = dir / "case.pdf";
    testsupport::writeFile(file, bytes);
    testsupport::GrayImage ours[2];
    renderOurs(file, ours);
    // Needed because a failed ASSERT inside renderOurs does not stop this test body.
    if (HasFatalFailure())
        return;
    const testsupport::GrayImage mupdf = testsupport::RenderWithMupdf(file, 1, 72, dir.path());
    ASSERT_FALSE(mupdf.empty());
    // A mismatch here points at page box or UserUnit handling rather than at the image codecs.
    EXPECT_EQ(ours[0].width, mupdf.width);
    EXPECT_EQ(ours[0].height, mupdf.height);
    // JudgePage fills the verdict from our 72 dpi image against MuPDF's. Poppler's drawing goes in
    // too; its numbers appear in the failure message beside ours.
    testsupport::PageVerdict v = testsupport::JudgePage(ours[0], mupdf, testsupport::RenderWithPoppler(file, 1, 72, dir.path()));
    // Adds the mark counts at kMarksDpi to the same verdict. The `passes` check below therefore
    // covers both the SSIM and the marks.
    testsupport::JudgeMarks(v, ours[1], testsupport::RenderWithMupdf(file, 1, testsupport::kMarksDpi, dir.path()),
                            testsupport::RenderWithPoppler(file, 1, testsupport::kMarksDpi, dir.path()));
    EXPECT_FALSE(v.blankWhereMupdfDraws);
    EXPECT_TRUE(v.passes) << "ssim " << v.ssimMupdf << " (poppler " << v.ssimPoppler << "), missing marks "
                          << v.missingOurs << " (poppler " << v.missingPoppler << ")";
}

// Case names are plain identifiers, which gtest accepts as test name suffixes.
INSTANTIATE_TEST_SUITE_P(Pages, CodecPagesTest, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A page showing one image object (5 0 R), JBIG2 coded with its globals (6 0 R) or stored plainly.
std::string jbig2Page(const testsupport::Jbig2Case &c, bool plainly) {
    // Width and height come from the decoded page rows of the case, so both the JBIG2 and the
    // plain file declare the same size.
    const std::string size = "/Width " + std::to_string(testsupport::jbig2Width(c.page)) + " /Height " +
                             std::to_string(testsupport::jbig2Height(c.page)) + " /ColorSpace /DeviceGray /BitsPerComponent 1";
    // Object 6 is always appended, as an empty stream when there are no globals. It is referenced
    // only when the globals are not empty.
    if (!plainly)
        return imagePage(streamObject("/Type /XObject /Subtype /Image " + size + " /Filter /JBIG2Decode" +
                                          (c.globals.empty() ? "" : " /DecodeParms << /JBIG2Globals 6 0 R >>"),
                                      c.data),
                         {streamObject("", c.globals)});
    // Samples 0 are black where JBIG2 codes black as 1.
    std::string samples;
    // Rows are packed MSB first and padded to a whole byte. Every byte starts at 0xff (white), and
    // each black pixel clears its bit. For a 10-pixel row, two bytes are used; x = 9 clears 0x80
    // >> 1 = 0x40 in byte 1, and the last six bits stay 1.
    for (const auto &row : c.page) {
        std::string bytes((row.size() + 7) / 8, '\xff');
        for (std::size_t x = 0; x < row.size(); ++x)
            if (row[x])
                bytes[x / 8] = static_cast<char>(bytes[x / 8] & ~(0x80 >> (x % 8)));
        samples += bytes;
    }
    // There is no /Filter, so these bytes are the image samples as stored.
    return imagePage(streamObject("/Type /XObject /Subtype /Image " + size, samples));
}

// JBIG2 pages with refinement or coding contexts handed on, drawn by the engine, look like MuPDF's
// drawing of the same page with the image stored plainly (MuPDF's JBIG2 library cannot decode
// most of them); where that library decodes the stream itself, like MuPDF's drawing of it too.
class JBIG2RefinementPagesTest : public testing::TestWithParam<testsupport::Jbig2Case> {};

TEST_P(JBIG2RefinementPagesTest, LooksLikeMuPDFs) {
    // No opj_compress is needed here: the JBIG2 data comes from the test helpers.
    ASSERT_TRUE(testsupport::requireTools({"mutool", "pdftoppm"}));
    TempDir dir;
    const auto file = dir / "jbig2.pdf", plain = dir / "plain.pdf";
    testsupport::writeFile(file, jbig2Page(GetParam(), false));
    testsupport::writeFile(plain, jbig2Page(GetParam(), true));
    testsupport::GrayImage ours[2];
    renderOurs(file, ours);
    if (HasFatalFailure())
        return;
    // The plainly stored page is always a reference. The JBIG2 file itself is added only for cases
    // whose oracle is Jbig2dec.
    std::vector<std::filesystem::path> references = {plain};
    if (GetParam().oracle == testsupport::Jbig2Case::Oracle::Jbig2dec)
        references.push_back(file);
    for (const auto &reference : references) {
        // Poppler always draws the plain file, whichever MuPDF reference is being judged.
        testsupport::PageVerdict v =
            testsupport::JudgePage(ours[0], testsupport::RenderWithMupdf(reference, 1, 72, dir.path()),
                                   testsupport::RenderWithPoppler(plain, 1, 72, dir.path()));
        testsupport::JudgeMarks(v, ours[1], testsupport::RenderWithMupdf(reference, 1, testsupport::kMarksDpi, dir.path()),
                                testsupport::RenderWithPoppler(plain, 1, testsupport::kMarksDpi, dir.path()));
        // The reference's file name shows which of the two comparisons failed.
        EXPECT_FALSE(v.blankWhereMupdfDraws) << reference.filename();
        EXPECT_TRUE(v.passes) << reference.filename() << ": ssim " << v.ssimMupdf << " (poppler " << v.ssimPoppler
                              << "), missing marks " << v.missingOurs << " (poppler " << v.missingPoppler << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, JBIG2RefinementPagesTest, testing::ValuesIn(testsupport::Jbig2RefinementCases()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
