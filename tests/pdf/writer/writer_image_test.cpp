/*
 * Tests how images are stored in the writer's output and whether they come back unchanged. A
 * bitmap or JPEG is added to the open document with AddImage, whose index places it on the current
 * page, and at EndDoc the image objects are written out. The tests cut the objects out of the
 * bytes with objectWith and check each encoding's dictionary directly. They check pixels by
 * decoding the written object with the engine's own image decoder and by drawing the file with
 * MuPDF and reading its PPM output. Where qpdf, mutool or ImageMagick are missing, the checks that
 * need them are skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "pdf/canvas/bitmap.h"
#include "pdf/images/image_decoder.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "pdf/images/jpeg_image.h"
#include "support/cmyk_jpeg.h"
#include "pdf/writer/pdf_image.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "writer_test_support.h"

namespace {

using namespace pdfwriter;
using writertest::MemoryDocument;

// A 9 by 3 one-bit picture in the given two-colour palette with index 1 at (0,0) and (4,1); the
// palette order decides which index is black.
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
    // Steps back from the needle to the last object header before it, then to the start of that
    // line, so the result begins with the object number and ends just before endobj; empty when
    // the needle is absent.
    const std::size_t at = pdf.find(needle);
    if (at == std::string::npos) return {};
    const std::size_t start = pdf.rfind(" 0 obj\r\n", at);
    const std::size_t begin = pdf.rfind("\r\n", start) + 2;
    return pdf.substr(begin, pdf.find("endobj", at) - begin);
}

// stoi reads the leading object number and stops at the space.
int numberOf(const std::string &object) { return std::stoi(object); }

TEST(WriterImageTest, DictionariesOfTheEncodings)
{
    MemoryDocument m;
    m.doc.BeginDoc();
    TPDFPage &page = *m.doc.CurrentPage();
    // Black at index 0 first, then the inverted palette with white at 0.
    const int fax = m.doc.AddImage(oneBit({0x000000, 0xFFFFFF}), icFaxGroup4);
    const int inverted = m.doc.AddImage(oneBit({0xFFFFFF, 0x000000}), icFaxGroup3);
    platform::Dib colour;
    colour.NewImage(5, 4, platform::dfTrueColor);
    colour.SetPixel(0, 3, 0x00FF00);  // bottom-left: the transparent colour of the mask
    // true adds the picture as a mask; the masked picture names it by index as its last argument.
    const int mask = m.doc.AddImage(colour, icFlate, -1, true);
    const int masked = m.doc.AddImage(colour, icDCT, -1, false, mask);
    // Rejected: a colour picture in fax encoding, a mask with its own mask, a mask index that does
    // not exist, and one that is not a mask; none adds an image, so four remain.
    EXPECT_THROW(m.doc.AddImage(colour, icFaxGroup4), platform::Exception);
    EXPECT_THROW(m.doc.AddImage(colour, icFlate, -1, true, mask), TPDFException);
    EXPECT_THROW(m.doc.AddImage(colour, icFlate, -1, false, 9), TPDFException);
    EXPECT_THROW(m.doc.AddImage(colour, icFlate, -1, false, fax), TPDFException);
    EXPECT_EQ(m.doc.Images().GetCount(), 4);
    // Images are named Im followed by their index.
    EXPECT_EQ(m.doc.Images().GetImage(1).Name(), "Im1");
    for (int i : {fax, inverted, masked}) page.ShowImage(i, 0, 0, 10, 10, 0.0005);
    m.doc.EndDoc();
    const std::string pdf = m.Bytes();
    // No placement matrix may come out as four zeros.
    EXPECT_EQ(pdf.find(" cm\r\n0 0 0 0"), std::string::npos);

    const std::string faxObject = objectWith(pdf, "/DecodeParms [<</K -1 ");
    // Group 4 is written with K -1, Group 3 with K 0.
    EXPECT_NE(faxObject.find("/ColorSpace /DeviceGray\r\n/BitsPerComponent 1\r\n/Width 9\r\n/Height 3\r\n"
                             "/Filter [/CCITTFaxDecode]\r\n/Length "),
              std::string::npos);
    EXPECT_NE(faxObject.find("/DecodeParms [<</K -1 /Columns 9 /Rows 3>>]\r\n"), std::string::npos);
    // The inverted palette is passed on to the reader as BlackIs1.
    EXPECT_NE(pdf.find("/DecodeParms [<</K 0 /Columns 9 /Rows 3/BlackIs1 true>>]\r\n"), std::string::npos);
    // A mask has no colour space: PDF forbids one beside /ImageMask true.
    const std::string maskObject = objectWith(pdf, "/ImageMask true");
    EXPECT_EQ(maskObject.find("/ColorSpace"), std::string::npos);
    EXPECT_NE(maskObject.find("/BitsPerComponent 1\r\n/Width 5\r\n/Height 4\r\n/ImageMask true\r\n"), std::string::npos);
    const std::string maskedObject = objectWith(pdf, "/Filter /DCTDecode");
    // The masked picture refers to the mask by the object number at the head of the mask object.
    EXPECT_NE(maskedObject.find("/Mask " + std::to_string(numberOf(maskObject)) + " 0 R\r\n/Filter /DCTDecode"),
              std::string::npos);
    // The mask is written before the image that uses it, and once.
    EXPECT_LT(pdf.find(maskObject), pdf.find(maskedObject));
    // First and last match at the same place means /ImageMask true appears once.
    EXPECT_EQ(pdf.find("/ImageMask true"), pdf.rfind("/ImageMask true"));
}

TEST(WriterImageTest, GreyJpegIsDeviceGrayAndTheFilePasses)
{
    if (!testsupport::requireTools({"qpdf"})) return;
    // A 16 by 8 bitmap is encoded as a greyscale JPEG and read back, so AddImage gets a grey JPEG.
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
    // A grey image needs only the ImageB procedure set.
    EXPECT_NE(pdf.find(" /ProcSet [/PDF /ImageB ]"), std::string::npos);
    EXPECT_TRUE(writertest::QpdfCheck(doc.UsedFileName()));
}

// Bytes of a binary PPM (P6) as rows of R, G, B; empty when the file is not one.
struct Rgb {
    int width = 0, height = 0;
    std::string pixels;
    std::array<int, 3> at(int x, int y) const
    {
        // Three bytes a pixel, rows one after another; read as unsigned so values above 127 stay
        // positive.
        const auto *p = reinterpret_cast<const std::uint8_t *>(pixels.data()) + (std::size_t(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

Rgb readPpm(const std::filesystem::path &file)
{
    const std::string bytes = testsupport::readFile(file);
    Rgb image;
    int maxValue = 0, consumed = 0;
    // Spaces in the format skip any whitespace; %n marks where maxval ends, and the one whitespace
    // byte after it is skipped before the samples. Only maxval 255, one byte a sample, is read.
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maxValue, &consumed) != 3 ||
        maxValue != 255)
        return {};
    image.pixels = bytes.substr(std::size_t(consumed) + 1);
    // Too few samples for the stated size gives an empty image.
    if (image.pixels.size() < std::size_t(image.width) * image.height * 3) return {};
    return image;
}

// The JPEG file placed 1:1 at the top left of a page, drawn by MuPDF at 72 DPI.
Rgb jpegDrawnByMupdf(const std::string &jpegBytes, const testsupport::TempDir &temp, std::string &pdf)
{
    pdf::TPDFJPEGImage jpeg;
    jpeg.LoadFromStream(jpegBytes);
    TPDFWriterDocument doc;
    doc.SetFileName((temp / "cmyk.pdf").string());
    doc.BeginDoc();
    const int index = doc.AddImage(jpeg);
    // Width and height in device units equal the pixel size, so at 72 DPI each image pixel should
    // land on one drawn pixel.
    doc.CurrentPage()->DevShowImage(index, 0, 0, jpeg.GetWidth(), jpeg.GetHeight(), 0);
    doc.EndDoc();
    pdf = testsupport::readFile(doc.UsedFileName());
    // -N: plain CMYK arithmetic, as the reference decode below uses.
    testsupport::runCommand("mutool draw -q -N -r 72 -o '" + (temp / "drawn.ppm").string() + "' '" +
                            doc.UsedFileName() + "' 1 2>/dev/null");
    // Empty when MuPDF wrote nothing readable.
    return readPpm(temp / "drawn.ppm");
}

// Four colour bars; the samples are taken at their centres, away from JPEG's smearing at the edges.
constexpr int kBarsWidth = 64, kBarsHeight = 32;
// Bars are 16 pixels wide, so their centres are 8, 24, 40 and 56.
constexpr std::array<int, 4> kBarCentres = {8, 24, 40, 56};

TEST(WriterImageTest, CmykJpegDrawsAsItsDecodedColours)
{
    if (!testsupport::requireTools({"mutool", "convert"})) return;
    const testsupport::TempDir temp;
    struct Case {
        const char *name;
        std::string jpeg;
        Rgb expected;
        bool inverted;
    };
    std::vector<Case> cases;

    // ImageMagick writes CMYK with an APP14 marker and the values inverted; its own decode is the
    // reference.
    const std::string source = (temp / "bars.ppm").string(), adobe = (temp / "adobe.jpg").string();
    // Four 16-pixel bars are drawn, saved as a CMYK JPEG, and that JPEG decoded back to sRGB as
    // the expected colours.
    ASSERT_EQ(testsupport::runCommand(
                  "convert -size 64x32 xc:white -fill '#ff0000' -draw 'rectangle 0,0 15,31' -fill '#00c000' "
                  "-draw 'rectangle 16,0 31,31' -fill '#2040ff' -draw 'rectangle 32,0 47,31' -fill '#808080' "
                  "-draw 'rectangle 48,0 63,31' '" + source + "' && convert '" + source +
                  "' -colorspace CMYK -quality 95 '" + adobe + "' && convert '" + adobe + "' -colorspace sRGB '" +
                  (temp / "adobe.ppm").string() + "'"),
              0);
    // This JPEG's values are inverted, so the image must carry a /Decode array flipping every
    // channel.
    cases.push_back({"Adobe", testsupport::readFile(adobe), readPpm(temp / "adobe.ppm"), true});

    // Plain values: cyan, magenta, yellow and 50 % black, whose colours need no colour management.
    Rgb plain{kBarsWidth, kBarsHeight, {}};
    // Each ink at full, black at 128 of 255; the expected RGB is 255 minus the ink, so half black
    // gives 255 - 128 = 127 grey.
    const std::vector<std::array<std::uint8_t, 4>> inks = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 128}};
    const std::vector<std::array<char, 3>> colours = {{0, char(255), char(255)}, {char(255), 0, char(255)},
                                                      {char(255), char(255), 0}, {127, 127, 127}};
    for (int y = 0; y < kBarsHeight; ++y)
        for (int x = 0; x < kBarsWidth; ++x) plain.pixels.append(colours[std::size_t(x) / 16].data(), 3);
    // Not inverted, so no /Decode array is expected.
    cases.push_back({"plain", testsupport::CmykJpeg(kBarsWidth, kBarsHeight, inks, false, 95), plain, false});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.expected.width, kBarsWidth);
        std::string pdf;
        const Rgb drawn = jpegDrawnByMupdf(c.jpeg, temp, pdf);
        ASSERT_GE(drawn.width, kBarsWidth);
        ASSERT_GE(drawn.height, kBarsHeight);
        const std::string image = objectWith(pdf, "/Filter /DCTDecode");
        EXPECT_NE(image.find("/ColorSpace /DeviceCMYK\r\n"), std::string::npos) << image;
        EXPECT_EQ(image.find("/Decode [1 0 1 0 1 0 1 0]\r\n") != std::string::npos, c.inverted) << image;
        // Rows 8 and 24 at each bar centre; 12 per channel covers the JPEG's loss.
        for (const int x : kBarCentres)
            for (const int y : {8, 24}) {
                const auto want = c.expected.at(x, y), got = drawn.at(x, y);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[std::size_t(k)], want[std::size_t(k)], 12) << "at " << x << "," << y;
            }
    }
}

// The image object as the engine's image decoder reads it (dictionary from the file, samples as
// encoded), as 0xRRGGBB per pixel; empty when it does not decode.
std::vector<std::uint32_t> decodedByEngine(const std::string &object, const std::string &samples)
{
    // The dictionary runs from the first << to the >> before stream; close + 2 keeps those two
    // bytes.
    const std::size_t open = object.find("<<"), close = object.rfind(">>\r\nstream");
    if (open == std::string::npos || close == std::string::npos) return {};
    pdf::TPDFStructure structure;
    // The samples are handed over as encoded, so decoding goes through every filter and predictor
    // the dictionary names.
    pdf::TPDFStream *stream = structure.NewStream(samples);
    stream->SetDictionary(
        *pdf::pdf_cast<pdf::TPDFDictionary>(structure.ParseObject(object.substr(open, close + 2 - open))));
    pdf::TPDFImageDecoder decoder;
    decoder.SetImage(stream);
    const pdf::TPDFBitmap &picture = decoder.Picture();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            // Four bytes a pixel, blue first, so bytes 2, 1 and 0 give 0xRRGGBB.
            const std::uint8_t *p = picture.Row(y) + 4 * x;
            pixels.push_back(std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
        }
    return pixels;
}

// Flate pictures are stored in the smallest layout that holds their pixels (grey levels, a
// palette packed below a byte, PNG predictors for grain) and come back as the same pixels, both
// through the engine's decoder and as MuPDF draws them; small pictures keep plain RGB rows.
TEST(WriterImageTest, FlatePicturesKeepTheirPixelsInTheirLayout)
{
    std::uint32_t noise = 7;
    const auto grain = [&noise] {
        // A linear congruential step; the top four bits minus 8 give grain from -8 to 7, and the
        // shared state runs on from case to case.
        noise = noise * 1664525u + 1013904223u;
        return static_cast<int>(noise >> 28) - 8;
    };
    const auto rgb = [](int r, int g, int b) {
        // Channels are clamped to 0..255 so grain cannot spill into the next channel.
        return static_cast<std::uint32_t>(std::clamp(r, 0, 255) << 16 | std::clamp(g, 0, 255) << 8 | std::clamp(b, 0, 255));
    };
    // Bands of flat colour with a dark block.
    const auto bands = [](int x, int y, int w, int h) {
        // Two red levels split at half the width, two green at a third of the height, blue
        // alternating every 16 columns: eight colours in all.
        return std::array<int, 3>{x < w / 2 ? 230 : 40, y < h / 3 ? 200 : 90, (x / 16) % 2 ? 250 : 10};
    };
    struct Case {
        const char *name;
        int width, height;
        int format;  // of the bitmap; palette formats get the gray ramp or the default palette
        std::function<std::uint32_t(int x, int y)> pixel;
        const char *colorSpace;  // how the dictionary's /ColorSpace begins
        int bits;
        bool predicted;
    };
    // Each case gives pixels and the layout expected: the eight band colours take a 4-bit palette
    // (highest index 7), two colours 1 bit, 230 distinct columns an 8-bit palette up to 229, and a
    // 16-entry palette bitmap keeps 16 entries in 4 bits. Grey pixels become DeviceGray; grain on
    // bands gets predictors, while a ramp, paper noise and the 40 by 30 picture keep plain rows.
    const Case cases[] = {
        {"scan-like", 220, 130, platform::dfTrueColor,
         [&](int x, int y) {
             const auto c = bands(x, y, 220, 130);
             return rgb(c[0] + grain(), c[1] + grain(), c[2] + grain());
         },
         "/DeviceRGB", 8, true},
        // Paper: grain around one tone, which predictors only spread wider; the rows stay as they are.
        {"paper grain", 220, 130, platform::dfTrueColor,
         [&](int x, int y) {
             // Independent from pixel to pixel (a mixed hash; a congruential generator's bits repeat
             // in patterns the predictors find).
             const auto mixed = [](std::uint32_t h) {
                 h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
                 h = (h ^ (h >> 13)) * 0xC2B2AE35u;
                 // % 17 - 8 gives -8 to 8 around the tone 236.
                 return static_cast<int>((h ^ (h >> 16)) % 17) - 8;
             };
             // Three hashes a pixel, one per channel, from a seed that differs for each position.
             const std::uint32_t at = static_cast<std::uint32_t>(y * 1000 + x) * 3;
             return rgb(236 + mixed(at), 236 + mixed(at + 1), 236 + mixed(at + 2));
         },
         "/DeviceRGB", 8, false},
        {"drawn, eight colours", 220, 130, platform::dfTrueColor,
         [&](int x, int y) {
             const auto c = bands(x, y, 220, 130);
             return rgb(c[0], c[1], c[2]);
         },
         "[/Indexed /DeviceRGB 7 <", 4, false},
        {"two colours", 220, 130, platform::dfTrueColor,
         [&](int x, int y) { return (x * y) % 7 ? 0xFFFFFFu : 0x102030u; }, "[/Indexed /DeviceRGB 1 <", 1, false},
        {"antialiased text colours", 230, 130, platform::dfTrueColor,
         [&](int x, int) { return rgb(x, x % 2 * 60, 255 - x); }, "[/Indexed /DeviceRGB 229 <", 8, false},
        {"grey grain", 220, 130, platform::dfTrueColor,
         [&](int x, int y) {
             const auto c = bands(x, y, 220, 130);
             const int v = (c[0] + c[1] + c[2]) / 3 + grain();
             return rgb(v, v, v);
         },
         "/DeviceGray", 8, true},
        {"grey ramp", 220, 130, platform::dfTrueColor, [&](int x, int) { return rgb(x, x, x); }, "/DeviceGray", 8,
         false},
        {"grey bitmap", 220, 130, platform::dfGray8, [&](int x, int y) { return rgb(x + y, x + y, x + y); },
         "/DeviceGray", 8, true},
        {"palette bitmap", 220, 130, platform::dfPalette4, [&](int x, int y) { return (x / 9 + y) % 2 ? 0xFF0000u : 0x00FFFFu; },
         "[/Indexed /DeviceRGB 15 <", 4, false},
        {"small scan-like", 40, 30, platform::dfTrueColor,
         [&](int x, int y) { return rgb(x * 6 + grain(), y * 8 + grain(), 90 + grain()); }, "/DeviceRGB", 8, false},
    };
    // One page a picture, drawn at its own size; one file for the outside tools.
    const testsupport::TempDir temp;
    // All cases in one document, a page each, so one qpdf check and one mutool run cover them.
    TPDFWriterDocument doc;
    doc.SetFileName((temp / "images.pdf").string());
    doc.BeginDoc();
    std::vector<platform::Dib> pictures;
    std::vector<std::string> streams;
    for (const Case &c : cases) {
        platform::Dib &dib = pictures.emplace_back();
        dib.NewImage(c.width, c.height, c.format);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) dib.SetPixel(x, y, c.pixel(x, y));
        // BeginDoc already opened the first page, so only later cases add one.
        if (&c != cases) doc.NewPage();
        const int index = doc.AddImage(dib, icFlate);
        // The encoded samples are kept right away for the engine decode below.
        streams.push_back(doc.Images().GetImage(index).Data());
        EXPECT_EQ(doc.Images().GetImage(index).Predicted(), c.predicted) << c.name;
        doc.CurrentPage()->DevShowImage(index, 0, 0, c.width, c.height, 0);
    }
    doc.EndDoc();
    const std::string file = doc.UsedFileName();
    const std::string pdf = testsupport::readFile(file);
    // Without mutool or qpdf only the byte checks and the engine decode run.
    const bool haveTools = testsupport::requireTools({"mutool", "qpdf"});
    if (haveTools) {
        EXPECT_TRUE(writertest::QpdfCheck(file));
        // drawn%d numbers pages from 1, hence drawn(i + 1) below.
        testsupport::runCommand("mutool draw -q -r 72 -o '" + (temp / "drawn%d.ppm").string() + "' '" + file +
                                "' 2>/dev/null");
    }
    std::size_t imageAt = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const platform::Dib &dib = pictures[i];
        SCOPED_TRACE(c.name);
        // The images are written in the order of their pages.
        imageAt = pdf.find("/Subtype /Image", imageAt + 1);
        ASSERT_NE(imageAt, std::string::npos);
        const std::size_t at = pdf.rfind(" 0 obj\r\n", imageAt);
        const std::string object = pdf.substr(at, pdf.find("endobj", imageAt) - at);
        EXPECT_NE(object.find(std::string("/ColorSpace ") + c.colorSpace), std::string::npos) << object.substr(0, 200);
        EXPECT_NE(object.find("/BitsPerComponent " + std::to_string(c.bits) + "\r\n"), std::string::npos);
        // Predictor 15 with three colours for RGB and one otherwise; present exactly where
        // predictors are expected.
        const std::string parms = std::string("/DecodeParms <</Predictor 15 /Colors ") +
                                  (std::string(c.colorSpace) == "/DeviceRGB" ? "3" : "1") +
                                  " /BitsPerComponent 8 /Columns " + std::to_string(c.width) + ">>";
        EXPECT_EQ(object.find(parms) != std::string::npos, c.predicted);

        std::vector<std::uint32_t> expected;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) expected.push_back(dib.GetPixel(x, y));
        // Every pixel must match exactly through the engine's decoder.
        EXPECT_TRUE(decodedByEngine(object, streams[i]) == expected);

        if (!haveTools) continue;
        const Rgb drawn = readPpm(temp / ("drawn" + std::to_string(i + 1) + ".ppm"));
        ASSERT_GE(drawn.width, c.width);
        ASSERT_GE(drawn.height, c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t v = dib.GetPixel(x, y);
                const std::array<int, 3> want = {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
                // MuPDF's drawing must match every pixel too, with no tolerance.
                wrong += drawn.at(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(WriterImageTest, OffsetsBeyondFourGigabytesKeepTenDigits)
{
    // The cross-reference field holds offsets up to 9999999999 bytes; the table keeps 64 bits.
    EXPECT_EQ(IntToStrZeroPad(std::int64_t{5} << 30, 10), "5368709120");
    // Shorter values are padded with zeros to ten digits.
    EXPECT_EQ(IntToStrZeroPad(17, 10), "0000000017");
}

}  // namespace
