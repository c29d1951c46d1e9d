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

// A mark the reference draws counts as missing when no ink of ours lies within a pixel of it, and
// only from eight pixels up; a mark drawn a pixel off is there.
TEST(PageFidelity, CountsMissingMarks)
{
    GrayImage reference = filled(40, 20, 255);
    const auto box = [](GrayImage &g, int x0, int y0, int w, int h, std::uint8_t v) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) g.pixels[static_cast<std::size_t>(y) * g.width + x] = v;
    };
    box(reference, 2, 2, 4, 4, 0);    // 16 pixels
    box(reference, 12, 2, 3, 3, 0);   // 9 pixels
    box(reference, 22, 2, 2, 3, 0);   // 6 pixels: too small to count
    box(reference, 30, 10, 5, 5, 60); // 25 pixels
    GrayImage ours = filled(40, 20, 255);
    EXPECT_EQ(testsupport::MissingMarks(ours, reference), 3);
    box(ours, 3, 3, 4, 4, 0);         // the first mark one pixel off: covered
    box(ours, 31, 11, 3, 3, 150);     // light ink still covers (dilated) the last
    EXPECT_EQ(testsupport::MissingMarks(ours, reference), 1);
    EXPECT_EQ(testsupport::MissingMarks(ours, reference, 20), 0);
    EXPECT_EQ(testsupport::MissingMarks(reference, reference), 0);

    // Judged with Poppler as the bar: ours may miss two marks more than Poppler does.
    testsupport::PageVerdict v = testsupport::JudgePage(reference, reference, reference);
    ASSERT_TRUE(v.passes);
    testsupport::JudgeMarks(v, ours, reference, reference);
    EXPECT_EQ(v.missingOurs, 1);
    EXPECT_EQ(v.missingPoppler, 0);
    EXPECT_TRUE(v.passes);
    testsupport::JudgeMarks(v, filled(40, 20, 255), reference, reference);
    EXPECT_FALSE(v.passes);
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
