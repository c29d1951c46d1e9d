// Image decodes count against the render's work budget while they run: a budget lowered below
// what a page's images take ends the render, however little the images cover on the page. And
// every stream an image reads is decoded within the image's cap.
#include <gtest/gtest.h>

#include <string>

#include <zlib.h>

#include "pdf/base/warnings.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/render/outputs/funnel_output.h"
#include "pdf/render/interpreter_fixture.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "support/counting_stream.h"
#include "support/pdf_builder.h"
#include "support/jbig2_encoder.h"
#include "support/test_support.h"

namespace pdf {
namespace {

using pdftest::InterpreterFixture;

// The resources and content that draw images 100 .. 100 + count - 1, each on a 10-pixel square.
std::pair<std::string, std::string> smallPlacements(int count) {
    std::string names, content;
    for (int i = 0; i < count; ++i) {
        names += "/I" + std::to_string(i) + " " + std::to_string(100 + i) + " 0 R ";
        content += "q 10 0 0 10 " + std::to_string(10 * i) + " 0 cm /I" + std::to_string(i) + " Do Q ";
    }
    return {"<< /XObject << " + names + ">> >>", content};
}

// Image 100: a JBIG2 page of 2 000 stripes of one row each, costly to decode.
void addStripedImage(InterpreterFixture &f) {
    testsupport::BilevelRows rows(2000, std::vector<std::uint8_t>(64));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y][y % 64] = 1;
    f.AddStream(100, "<< /Subtype /Image /Width 64 /Height 2000 /BitsPerComponent 1 /ColorSpace /DeviceGray "
                     "/Filter /JBIG2Decode >>", testsupport::Jbig2StripedPage(rows, 1));
}

TEST(ImageBudget, AJBIG2PageOfManyStripesStopsAtTheBudget) {
    // Shown on a square of 10 pixels.
    const auto [resources, content] = smallPlacements(1);
    for (const bool lowered : {false, true}) {
        InterpreterFixture f;
        addStripedImage(f);
        if (lowered)
            f.context.Budget.MaxTokens = 2000;
        f.Run(content, resources);
        EXPECT_EQ(f.interpreter.WorkExhausted(), lowered);
        EXPECT_EQ(f.interpreter.ErrorText().empty(), !lowered) << f.interpreter.ErrorText();
    }
}

// The text funnel only notes where pictures lie: a budget that the picture's decoding would pass
// does not end its page, nothing is decoded or cached (an inline image neither), and the
// placement is still recorded. A render of the same page still decodes and stops.
TEST(ImageBudget, TheFunnelPlacesPicturesWithoutDecodingThem) {
    const auto [resources, placements] = smallPlacements(1);
    const std::string content = placements + " BI /W 2 /H 1 /CS /G /BPC 8 ID \x10\x80 EI";
    for (const bool funnelled : {true, false}) {
        InterpreterFixture f;
        addStripedImage(f);
        f.context.Budget.MaxTokens = 2000;
        TPDFTextFunnel funnel;
        TPDFFunnelOutput output(funnel);
        if (funnelled)
            f.output = &output;
        f.Run(content, resources);
        EXPECT_EQ(f.interpreter.WorkExhausted(), !funnelled) << f.interpreter.ErrorText();
        if (!funnelled)
            continue;
        EXPECT_EQ(f.context.Caches.Images.Count(), 0u);
        EXPECT_EQ(f.context.Caches.InlineImages.Count(), 0u);
        ASSERT_EQ(funnel.Images().size(), 1u);
        EXPECT_EQ(funnel.Images()[0].imageName, "100.0.R");
        // The 10-point square at the origin, on a 792-point page with y downwards: (1, 0) lands at (10, 792).
        EXPECT_NEAR(funnel.Images()[0].corners[2].x, 10, 1e-9);
        EXPECT_NEAR(funnel.Images()[0].corners[2].y, 792, 1e-9);
    }
}

// Nor is a picture read: a page's text is taken from a file without its picture's bytes, which a
// scan's page is nearly all of.
TEST(ImageBudget, TheFunnelLeavesAPicturesBytesInTheFile) {
    std::string pixels(600 * 400 * 3, '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>((i * 2654435761u) >> 11);
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /XObject << /Im0 5 0 R >> /Font << /F1 6 0 R >> >> >>");
    b.stream(4, "", "q 500 0 0 400 56 300 cm /Im0 Do Q BT /F1 12 Tf 72 200 Td (Figure one) Tj ET");
    b.stream(5, "/Type /XObject /Subtype /Image /Width 600 /Height 400 /ColorSpace /DeviceRGB /BitsPerComponent 8", pixels);
    b.object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.finish(b.classicXref("/Size 7 /Root 1 0 R"));
    testsupport::CountingStream file(b.bytes());
    TSmartPDFLink link(file, "");
    ASSERT_TRUE(link.OK());
    TPDFRenderer renderer;
    TPDFFunnelTarget target;
    std::string error;
    link.Document()->RenderPage(renderer, target, *link.Document()->GetPageRef(1), error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(target.TextFunnel().Runs().size(), 1u);
    EXPECT_EQ(target.TextFunnel().Runs()[0].text, "Figure one");
    EXPECT_EQ(target.TextFunnel().Images().size(), 1u);
    EXPECT_LT(file.read, 20000);
}

TEST(ImageBudget, TruncatedJPEG2000ImagesStopAtTheBudget) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    std::string pgm = "P5\n96 96\n255\n";
    for (int i = 0; i < 96 * 96; ++i)
        pgm.push_back(static_cast<char>((i * 29) % 251));
    testsupport::writeFile(dir / "in.pgm", pgm);
    ASSERT_EQ(testsupport::runCommand("opj_compress -i '" + (dir / "in.pgm").string() + "' -o '" +
                                      (dir / "in.j2k").string() + "' -n 2 >/dev/null 2>&1"),
              0);
    const std::string j2k = testsupport::readFile(dir / "in.j2k");
    ASSERT_GT(j2k.size(), 200u);
    // Forty images, each cut short: every one is still decoded as far as its bytes go.
    const auto [resources, content] = smallPlacements(40);
    for (const bool lowered : {false, true}) {
        InterpreterFixture f;
        for (int i = 0; i < 40; ++i)
            f.AddStream(100 + i, "<< /Subtype /Image /Width 96 /Height 96 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                                 "/Filter /JPXDecode >>",
                        j2k.substr(0, j2k.size() * 2 / 3));
        if (lowered)
            f.context.Budget.MaxTokens = 3000;
        f.Run(content, resources);
        EXPECT_EQ(f.interpreter.WorkExhausted(), lowered);
        EXPECT_EQ(f.interpreter.ErrorText().empty(), !lowered) << f.interpreter.ErrorText();
    }
}

// The globals of a JBIG2 image whose Flate data inflate past the cap are left out with a warning;
// the page itself still decodes.
TEST(ImageCap, AJBIG2GlobalsBombIsCutAtTheCap) {
    const std::string zeros((std::size_t{1} << 20), '\0');
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    std::string bomb(std::size_t{1} << 20, '\0');
    std::size_t used = 0;
    // 80 MB of zeros, past the 64 MB an image may take.
    for (int i = 0; i < 80; ++i) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        z.avail_in = static_cast<uInt>(zeros.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(bomb.data() + used);
            z.avail_out = static_cast<uInt>(bomb.size() - used);
            deflate(&z, i == 79 ? Z_FINISH : Z_NO_FLUSH);
            used = bomb.size() - z.avail_out;
        } while (z.avail_in > 0 || (i == 79 && z.avail_out == 0));
    }
    deflateEnd(&z);
    bomb.resize(used);
    testsupport::BilevelRows rows(16, std::vector<std::uint8_t>(16, 1));
    InterpreterFixture f;
    f.AddStream(100, "<< /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 1 /ColorSpace /DeviceGray "
                     "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 101 0 R >> >>",
                testsupport::Jbig2GenericPage(rows));
    f.AddStream(101, "<< /Filter /FlateDecode >>", bomb);
    const auto [resources, content] = smallPlacements(1);
    std::string warnings;
    {
        const TWarningScope scope([&warnings](const TPDFWarning &w) { warnings += w.Text + "\n"; });
        f.Run(content, resources);
    }
    EXPECT_NE(warnings.find("more than 64 MB"), std::string::npos) << warnings;
    EXPECT_EQ(f.interpreter.ErrorText(), "");
    EXPECT_EQ(f.context.Caches.Images.Count(), 1u);
}

}  // namespace
}  // namespace pdf
