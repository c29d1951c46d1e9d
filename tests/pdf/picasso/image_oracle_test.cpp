// Images decoded from PDFs made at test time, compared with what Poppler's pdfimages extracts
// from the same files.
#include <gtest/gtest.h>

#include <QImage>
#include <tiffio.h>

#include "support/recording_canvas.h"
#include "pdf/images/image_decoder.h"
#include "platform/numeric.h"
#include "pdf_fixture.h"
#include "support/test_support.h"

namespace pdf {
namespace {

using testsupport::PdfFixture;
using testsupport::TempDir;

// The n-th image pdfimages writes for the file, as 32-bit ARGB; null when the tool is missing.
QImage extracted(const std::filesystem::path &pdf, int index) {
    // pdfimages names its outputs from this prefix plus a three-digit index, so image 0 of
    // "case.pdf" becomes "case.pdf-x-000.png". The tool runs again on every call and overwrites
    // the earlier files.
    const std::string prefix = pdf.string() + "-x";
    // Any non-zero exit, a missing tool included, gives the null image that callers test with
    // isNull.
    if (testsupport::runCommand("pdfimages -png '" + pdf.string() + "' '" + prefix + "'") != 0)
        return {};
    char name[16];
    // The index is zero-padded to three digits to match pdfimages' file names: index 1 gives
    // "-001.png".
    std::snprintf(name, sizeof name, "-%03d.png", index);
    return QImage(QString::fromStdString(prefix + name)).convertToFormat(QImage::Format_ARGB32);
}

// Largest per-channel difference of the colours (and, when asked, of our alpha against the gray
// of the expected image).
int worstDifference(const TPDFBitmap &ours, const QImage &expected, bool alphaAgainstGray = false) {
    // 1000 is above any channel difference a byte can have (255), so a size mismatch fails every
    // tolerance used here. A null expected image is 0 by 0 and ends here too.
    if (ours.Width() != expected.width() || ours.Height() != expected.height())
        return 1000;
    int worst = 0;
    for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x) {
            // Our bitmap holds 4 bytes per pixel in B, G, R, A order, hence p[2] against red and
            // p[0] against blue.
            const std::uint8_t *p = ours.Row(y) + x * 4;
            const QRgb e = expected.pixel(x, y);
            if (alphaAgainstGray) {
                // For mask checks only our alpha byte is compared, against the gray level of the
                // extracted mask image.
                worst = std::max(worst, std::abs(p[3] - qGray(e)));
            } else {
                worst = std::max({worst, std::abs(p[2] - qRed(e)), std::abs(p[1] - qGreen(e)),
                                  std::abs(p[0] - qBlue(e))});
            }
        }
    return worst;
}

// fixture is declared before decoder, so it is destroyed after it, and the stream handed to
// SetImage outlives the decoder.
struct Decoded {
    PdfFixture fixture;
    TPDFImageDecoder decoder;
    bool ok = false;
    explicit Decoded(const std::filesystem::path &pdf) {
        // ok stays false when the file does not load or holds no image apart from masks. Only the
        // first image in object-number order is decoded.
        if (!fixture.Load(pdf) || fixture.Images().empty())
            return;
        decoder.SetImage(fixture.Images().front());
        ok = decoder.Decoded();
    }
};

// Most tests below return early and pass unchecked when this is false. The img2pdf suite instead
// fails through made_.
bool haveOracles() {
    return testsupport::requireTools({"pdfimages", "qpdf"});
}

// --- Pictures wrapped by img2pdf: JPEG as it is, PNG as Flate with PNG predictors ---

struct Img2PdfCase {
    const char *file;
    // Largest per-channel difference allowed: 2 for the JPEG cases, 0 for the PNG ones.
    int tolerance;
    // pdfimages writes 1-bit images as their raw bits, palette or not: those compare with the
    // source picture as Qt decodes it.
    bool againstSource = false;
};
// gtest prints the parameter through this overload, so failure messages name the picture file.
void PrintTo(const Img2PdfCase &c, std::ostream *os) { *os << c.file; }

class Img2PdfOracleTest : public testing::TestWithParam<Img2PdfCase> {
protected:
    // Runs once for the suite: the script writes every picture and its PDF into one temporary
    // directory that all cases share.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        // && short-circuits, so the script runs only when the tools are present. made_ is false if
        // a tool is missing or the script exits non-zero.
        made_ = haveOracles() &&
                testsupport::runCommand("/usr/bin/python3 " + (testsupport::dataDir() / "pdf_images" / "make_images.py").string() +
                                        " " + dir_->path().string()) == 0;
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static inline std::unique_ptr<TempDir> dir_;
    static inline bool made_ = false;
};

TEST_P(Img2PdfOracleTest, MatchesPdfimages) {
    ASSERT_TRUE(made_) << "the images were not made: img2pdf, PIL, qpdf or pdfimages missing";
    // Each PDF is named after its source picture plus ".pdf", so "rgb.png" is read from
    // "rgb.png.pdf".
    const auto pdf = dir_->path() / (std::string(GetParam().file) + ".pdf");
    Decoded d(pdf);
    ASSERT_TRUE(d.ok);
    // With againstSource the expected pixels are the source picture as Qt decodes it. Otherwise
    // they are image 0 as pdfimages extracts it.
    const QImage expected =
        GetParam().againstSource
            ? QImage(QString::fromStdString((dir_->path() / GetParam().file).string())).convertToFormat(QImage::Format_ARGB32)
            : extracted(pdf, 0);
    ASSERT_FALSE(expected.isNull());
    EXPECT_LE(worstDifference(d.decoder.Picture(), expected), GetParam().tolerance);
}

// gtest parameter names allow no '.', so the generator turns "pal1.png" into "pal1_png".
INSTANTIATE_TEST_SUITE_P(Pictures, Img2PdfOracleTest,
                         testing::Values(Img2PdfCase{"rgb.jpg", 2}, Img2PdfCase{"gray.jpg", 2},
                                         Img2PdfCase{"rgb.png", 0}, Img2PdfCase{"gray8.png", 0},
                                         Img2PdfCase{"pal1.png", 0, true}, Img2PdfCase{"pal2.png", 0},
                                         Img2PdfCase{"pal4.png", 0}, Img2PdfCase{"pal8.png", 0}),
                         [](const auto &info) {
                             std::string n = info.param.file;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

// --- Images written by a small PDF writer of the test: the cases img2pdf does not make ---

std::string streamObject(const std::string &dict, const std::string &data) {
    // /Length counts the data bytes exactly. The newline before endstream falls outside that
    // count.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page PDF that draws image object 5 (with object 6 and on as its masks).
std::string onePagePdf(const std::string &image, const std::vector<std::string> &extra = {}) {
    // The content stream scales the image's unit square up to the whole 100 by 100 MediaBox.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im0 5 0 R >> >> "
        "/Contents 4 0 R >>",
        streamObject("", "q 100 0 0 100 0 0 cm /Im0 Do Q"),
        image,
    };
    // The extra objects follow the image, so the first of them is the object 6 that /SMask 6 0 R
    // names.
    objects.insert(objects.end(), extra.begin(), extra.end());
    return testsupport::pdfOfObjects(objects, "%PDF-1.5");
}

// Each f(i) is cast to char, so only its low 8 bits are kept.
std::string bytesOf(int n, const std::function<int(int)> &f) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(f(i));
    return s;
}

struct WrittenCase {
    const char *name;
    std::string pdf;
};
void PrintTo(const WrittenCase &c, std::ostream *os) { *os << c.name; }

class WrittenOracleTest : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenOracleTest, MatchesPdfimages) {
    if (!haveOracles())
        return;
    // A fresh TempDir per case keeps each written PDF and its pdfimages output apart.
    TempDir dir;
    const auto pdf = dir / "case.pdf";
    testsupport::writeFile(pdf, GetParam().pdf);
    Decoded d(pdf);
    ASSERT_TRUE(d.ok);
    const QImage expected = extracted(pdf, 0);
    ASSERT_FALSE(expected.isNull());
    // Written cases allow at most one level of difference per channel.
    EXPECT_LE(worstDifference(d.decoder.Picture(), expected), 1);
}

// 180 bytes: 20 by 3 pixels, 3 samples each at 8 bits, the size the RGB cases declare.
const std::string kPattern = bytesOf(3 * 20 * 3, [](int i) { return (i * 37) % 256; });

// At 1 bit per sample a 13-pixel row is padded to 2 bytes, so 5 rows need the 10 bytes given. The
// 2-bit indexed rows take 14 bits, also padded to 2 bytes, so 3 rows need 6 bytes, and hival 3
// means a lookup of 4 entries of 3 bytes. The binary lookup is a literal string with escapes
// instead of hex. The colour-key Mask keys the pixels whose red lies in 0 to 100, whatever their
// green and blue.
INSTANTIATE_TEST_SUITE_P(
    Written, WrittenOracleTest,
    testing::Values(
        WrittenCase{"gray1",
                    onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 13 /Height 5 "
                                            "/ColorSpace /DeviceGray /BitsPerComponent 1",
                                            bytesOf(10, [](int i) { return 0x5a ^ (i * 29); })))},
        WrittenCase{"gray1Decode",
                    onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 13 /Height 5 /Decode [1 0] "
                                            "/ColorSpace /DeviceGray /BitsPerComponent 1",
                                            bytesOf(10, [](int i) { return 0x5a ^ (i * 29); })))},
        WrittenCase{"indexed2",
                    onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 7 /Height 3 "
                                            "/ColorSpace [/Indexed /DeviceRGB 3 <ff000000ff000000ff808080>] "
                                            "/BitsPerComponent 2",
                                            bytesOf(6, [](int i) { return 0x1b + i * 40; })))},
        WrittenCase{"indexedBinaryLookup",
                    onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 4 /Height 1 "
                                            "/ColorSpace [/Indexed /DeviceGray 3 (\\050/\\\\\\377)] /BitsPerComponent 8",
                                            std::string("\0\1\2\3", 4)))},
        WrittenCase{"rgbFlateSub",
                    onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 20 /Height 3 "
                                            "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode",
                                            [] {
                                                // Each byte becomes two hex digits. b holds the two
                                                // digits plus the terminating NUL, and the closing
                                                // '>' marks the end of ASCIIHexDecode data.
                                                std::string hex;
                                                for (unsigned char c : kPattern) {
                                                    char b[3];
                                                    std::snprintf(b, sizeof b, "%02x", c);
                                                    hex += b;
                                                }
                                                return hex + ">";
                                            }()))},
        WrittenCase{"colourKey",
                    onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 20 /Height 3 "
                                            "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 100 0 255 0 255]",
                                            kPattern))}),
    [](const auto &info) { return std::string(info.param.name); });

// pdfimages converts CMYK with a colour model of its own; its TIFF output keeps the samples,
// which go through our conversion for the comparison.
TEST(CMYKOracleTest, SamplesMatchPdfimages) {
    if (!haveOracles())
        return;
    TempDir dir;
    // 15 by 3 pixels with 4 samples at 8 bits is 180 bytes.
    testsupport::writeFile(dir / "cmyk.pdf",
                           onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 15 /Height 3 "
                                                   "/ColorSpace /DeviceCMYK /BitsPerComponent 8",
                                                   bytesOf(180, [](int i) { return (i * 37) % 256; }))));
    Decoded d(dir / "cmyk.pdf");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(testsupport::runCommand("pdfimages -tiff " + (dir / "cmyk.pdf").string() + " " + (dir / "x").string()), 0);
    TIFF *tif = TIFFOpen((dir / "x-000.tif").string().c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // TIFFGetField leaves samples at 0 when the tag is absent, which the next assertion rejects.
    std::uint16_t samples = 0;
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    ASSERT_EQ(samples, 4);
    TPDFSimpleColorManager cm;
    std::vector<std::uint8_t> row(15 * 4);
    int worst = 0;
    for (int y = 0; y < 3; ++y) {
        // TIFFReadScanline returns 1 on success and -1 on error. Its last argument matters only
        // for separately stored planes.
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
        for (int x = 0; x < 15; ++x) {
            const std::uint8_t *k = &row[x * 4];
            // Samples are brought from 0–255 down to 0–1 for the colour manager, and its result is
            // taken back up with rounding.
            const TPDFRGB rgb = cm.CMYKToRGB({k[0] / 255.0, k[1] / 255.0, k[2] / 255.0, k[3] / 255.0});
            const std::uint8_t *p = d.decoder.Picture().Row(y) + x * 4;
            worst = std::max({worst, std::abs(p[2] - platform::RoundToInt(rgb.r * 255)),
                              std::abs(p[1] - platform::RoundToInt(rgb.g * 255)),
                              std::abs(p[0] - platform::RoundToInt(rgb.b * 255))});
        }
    }
    TIFFClose(tif);
    // Tolerance 0: each decoded byte must equal the rounded conversion of the tool's own samples.
    EXPECT_LE(worst, 0);
}

TEST(SoftMaskOracleTest, AlphaIsTheMaskImage) {
    if (!haveOracles())
        return;
    // 10 by 6 at 8 bits is 60 bytes, with gray values 0, 4, …, 236 along the rows.
    const std::string smask = streamObject("/Type /XObject /Subtype /Image /Width 10 /Height 6 "
                                           "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                           bytesOf(60, [](int i) { return i * 4; }));
    TempDir dir;
    testsupport::writeFile(dir / "smask.pdf",
                           onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 20 /Height 3 "
                                                   "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
                                                   kPattern),
                                      {smask}));
    Decoded d(dir / "smask.pdf");
    ASSERT_TRUE(d.ok);
    const TPDFBitmap &picture = d.decoder.Picture();
    ASSERT_TRUE(picture.HasAlpha());
    // Brought to the larger size of the two: 20 × 6.
    ASSERT_EQ(picture.Width(), 20);
    ASSERT_EQ(picture.Height(), 6);
    // pdfimages writes the soft mask as the second image, index 1. scaled() with its defaults
    // stretches it to 20 by 6 without keeping the aspect ratio and without smoothing.
    const QImage mask = extracted(dir / "smask.pdf", 1).scaled(20, 6);
    // Our alpha against the mask's gray, with 0 demanding an exact match.
    EXPECT_LE(worstDifference(picture, mask, true), 0);
}

TEST(ColourKeyTest, OnlyKeyedPixelsTurnTransparent) {
    if (!haveOracles())
        return;
    TempDir dir;
    // Gray samples with /Mask [200 255]: only the middle sample lies in the key range, so only
    // pixel 1 turns transparent.
    testsupport::writeFile(dir / "key.pdf",
                           onePagePdf(streamObject("/Type /XObject /Subtype /Image /Width 3 /Height 1 "
                                                   "/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [200 255]",
                                                   std::string("\0\xdc\x64", 3))));
    Decoded d(dir / "key.pdf");
    ASSERT_TRUE(d.ok);
    const TPDFBitmap &b = d.decoder.Picture();
    // Alpha is byte 3 of each 4-byte pixel, so offsets 3, 7 and 11 belong to pixels 0, 1 and 2.
    EXPECT_EQ(b.Row(0)[3], 255) << "black stays";
    EXPECT_EQ(b.Row(0)[7], 0) << "keyed";
    EXPECT_EQ(b.Row(0)[11], 255);
}

TEST(CCITTOracleTest, FaxImageFromTiff2pdf) {
    if (!haveOracles() || !testsupport::requireTools({"tiff2pdf", "ppm2tiff"}))
        return;
    TempDir dir;
    // P4 packs 8 pixels per byte, so each 45-pixel row is padded to 6 bytes, for 30 rows.
    std::string pbm = "P4\n45 30\n";
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 6; ++x)
            pbm += static_cast<char>(((x + y) % 3 == 0) ? 0xff : (y * 13 + x * 7) & 0xff);
    testsupport::writeFile(dir / "fax.pbm", pbm);
    // Both codings reuse the same file names. Each round rewrites fax.tif and fax.pdf and reloads
    // them in a new Decoded.
    for (const char *coding : {"g4", "g3:2d"}) {
        ASSERT_EQ(testsupport::runCommand("ppm2tiff -r 30 -c " + std::string(coding) + " " + (dir / "fax.pbm").string() +
                                          " " + (dir / "fax.tif").string()),
                  0);
        ASSERT_EQ(testsupport::runCommand("tiff2pdf -o " + (dir / "fax.pdf").string() + " " + (dir / "fax.tif").string()),
                  0);
        Decoded d(dir / "fax.pdf");
        ASSERT_TRUE(d.ok) << coding;
        const QImage expected = extracted(dir / "fax.pdf", 0);
        // expected is not checked for null here. A null image still fails through
        // worstDifference's size mismatch.
        EXPECT_LE(worstDifference(d.decoder.Picture(), expected), 0) << coding;
    }
}

TEST(DrawTest, DecodedImageLandsOnTheUnitSquare) {
    TPDFStructure s;
    // Two RGB pixels at 8 bits make 6 bytes, the size the dictionary declares.
    TPDFStream *stream = s.NewStream(std::string("\xff\0\0\0\0\xff", 6));
    auto *dict = pdf_cast<TPDFDictionary>(
        s.ParseObject("<< /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>"));
    ASSERT_NE(dict, nullptr);
    stream->SetDictionary(*dict);
    TPDFImageDecoder decoder;
    decoder.SetImage(stream);
    TPDFRecordingCanvas canvas;
    // The matrix maps image point (0,0) to (5,30), (1,0) to (25,30), (0,1) to (5,20) and (1,1) to
    // (25,20). The recorded call lists the upper-left (5,20), upper-right (25,20) and lower-left
    // (5,30) corners, so the first row lands at unit y=1.
    decoder.Draw(canvas, {20, 0, 0, -10, 5, 30});
    EXPECT_EQ(canvas.Calls(), std::vector<std::string>{"DrawImage 2x1 5 20 25 20 5 30"});
}

}  // namespace
}  // namespace pdf
