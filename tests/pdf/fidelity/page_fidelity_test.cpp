#include "support/page_fidelity.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using testsupport::GrayImage;

GrayImage filled(int w, int h, std::uint8_t v)
{
    GrayImage g;
    g.width = w;
    g.height = h;
    g.pixels.assign(static_cast<std::size_t>(w) * h, v);
    return g;
}

TEST(PageFidelity, MeasuresLikeness)
{
    GrayImage white = filled(64, 64, 255);
    GrayImage text = white;
    for (int y = 20; y < 30; ++y)
        for (int x = 5; x < 60; x += 3) text.pixels[static_cast<std::size_t>(y) * 64 + x] = 0;
    EXPECT_DOUBLE_EQ(testsupport::Ssim(text, text), 1.0);
    EXPECT_DOUBLE_EQ(testsupport::Psnr(text, text), 99.0);
    EXPECT_LT(testsupport::Ssim(white, text), 0.9);
    EXPECT_TRUE(testsupport::IsBlank(white));
    EXPECT_FALSE(testsupport::IsBlank(text));

    auto blank = testsupport::JudgePage(white, text, text);
    EXPECT_TRUE(blank.blankWhereMupdfDraws);
    EXPECT_FALSE(blank.passes);
    EXPECT_TRUE(testsupport::JudgePage(text, text, white).passes);
    // Farther from MuPDF than Poppler is, and below 0.98: fails.
    EXPECT_FALSE(testsupport::JudgePage(filled(64, 64, 200), text, text).passes);
}

// The two reference renderers agree with each other on a plain text page, so the check measures
// something real on this machine.
TEST(PageFidelity, ReferenceRenderersAgreeOnAPlainPage)
{
    ASSERT_TRUE(testsupport::haveTool("mutool")) << "mupdf-tools is installed by scripts/install-deps.sh";
    ASSERT_TRUE(testsupport::haveTool("pdftoppm")) << "poppler-utils is installed by scripts/install-deps.sh";
    ASSERT_TRUE(testsupport::haveTool("gs"));
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "p.ps", "%!PS\n<< /PageSize [300 200] >> setpagedevice\n/Helvetica findfont 14 "
                                         "scalefont setfont 20 150 moveto (Fidelity reference page) show\n"
                                         "0.3 setgray 20 40 200 60 rectfill showpage\n");
    ASSERT_EQ(testsupport::runCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile='" +
                                      (dir / "p.pdf").string() + "' '" + (dir / "p.ps").string() + "'"),
              0);
    GrayImage mupdf = testsupport::RenderWithMupdf(dir / "p.pdf", 1, 72, dir.path());
    GrayImage poppler = testsupport::RenderWithPoppler(dir / "p.pdf", 1, 72, dir.path());
    ASSERT_EQ(mupdf.width, 300);
    ASSERT_EQ(mupdf.height, 200);
    ASSERT_EQ(poppler.width, 300);
    EXPECT_GT(testsupport::Ssim(mupdf, poppler), 0.8);
    EXPECT_FALSE(testsupport::IsBlank(mupdf));
}

}  // namespace
