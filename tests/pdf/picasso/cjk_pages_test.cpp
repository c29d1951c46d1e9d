// A page of Japanese, Chinese and Korean text in CID fonts that are not embedded (Identity-H,
// Identity-V and predefined CMaps, horizontal and vertical, Latin text after the CJK text on the
// same line), made at test time. Once drawn with Latin glyphs of a substitute, vertical text not
// at all, and the Latin text after the CJK text lost. Judged against MuPDF, which has CJK faces
// of its own: ours misses no more of MuPDF's marks than Poppler does; the text funnel reads the
// characters pdftotext reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "platform/utf8.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"

namespace {

std::string streamObject(const std::string &data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A Type0 font (object n), its CID font (n + 1) and their descriptor (n + 2), none embedded.
std::vector<std::string> cidFont(int n, const std::string &name, const std::string &cmap, const std::string &ordering,
                                 int flags) {
    const std::string next = std::to_string(n + 1) + " 0 R", descriptor = std::to_string(n + 2) + " 0 R";
    return {"<< /Type /Font /Subtype /Type0 /BaseFont /" + name + "-" + cmap + " /Encoding /" + cmap +
                " /DescendantFonts [" + next + "] >>",
            "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + name + " /CIDSystemInfo << /Registry (Adobe) /Ordering (" +
                ordering + ") /Supplement 2 >> /FontDescriptor " + descriptor + " >>",
            "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
                " /FontBBox [-100 -200 1100 900] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>"};
}

std::string cjkPage() {
    // Japan1 CIDs of the horizontal line (Nihongo no tekisuto) and of the column (tategaki, desu),
    // Shift-JIS bytes with one-byte Latin among them, and the UCS-2, GBK, Big Five and UHC bytes
    // of the other lines.
    const std::string content =
        "BT /F1 22 Tf 20 260 Td <0CD40E8A07A0037703C203A903B503C4> Tj /F9 22 Tf ( Latin after) Tj ET\n"
        "BT /F2 24 Tf 370 280 Td <094E097B0356027A03700362027B> Tj ET\n"
        "BT /F3 20 Tf 20 215 Td (\x93\xfa\x96\x7b\x8c\xea ABC \x82\xa9\x82\xc8 xyz) Tj ET\n"
        "BT /F4 20 Tf 20 170 Td <4E2D65875B574F53> Tj ET\n"
        "BT /F5 20 Tf 20 125 Td <D6D0CEC4D7D6CCE5> Tj ET\n"
        "BT /F6 20 Tf 20 80 Td <A4A4A4E5A672C5E9> Tj ET\n"
        "BT /F7 20 Tf 20 35 Td <C7D1B1B9BEEE> Tj ET\n"
        "BT /F8 20 Tf 320 280 Td <30423044300C305D3002> Tj ET\n";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 5 0 R /F2 8 0 R /F3 11 0 R "
        "/F4 14 0 R /F5 17 0 R /F6 20 0 R /F7 23 0 R /F8 26 0 R /F9 29 0 R >> >> /Contents 4 0 R >>",
        streamObject(content),
    };
    const std::vector<std::string> fonts[] = {
        cidFont(5, "Ryumin-Light", "Identity-H", "Japan1", 6),
        cidFont(8, "Ryumin-Light", "Identity-V", "Japan1", 6),
        cidFont(11, "GothicBBB-Medium", "90ms-RKSJ-H", "Japan1", 4),
        cidFont(14, "STSong-Light", "UniGB-UCS2-H", "GB1", 6),
        cidFont(17, "STSong-Light", "GBK-EUC-H", "GB1", 6),
        cidFont(20, "MSung-Light", "B5pc-H", "CNS1", 6),
        cidFont(23, "HYSMyeongJo-Medium", "KSCms-UHC-H", "Korea1", 6),
        cidFont(26, "HeiseiMin-W3", "UniJIS-UCS2-V", "Japan1", 6),
    };
    for (const auto &font : fonts)
        objects.insert(objects.end(), font.begin(), font.end());
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return testsupport::pdfOfObjects(objects, "%PDF-1.5");
}

// The characters of a text other than white space, sorted.
std::u32string charactersOf(const std::string &text) {
    std::u32string chars;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = platform::utf8::decode(text, at);
        at += decoded.length;
        if (decoded.cp > U' ')
            chars.push_back(decoded.cp);
    }
    std::sort(chars.begin(), chars.end());
    return chars;
}

// Our render of the page at the DPI.
testsupport::GrayImage renderPage(pdf::TSmartPDFLink &link, int dpi) {
    pdf::TSmartPDFDocument::ResolveScope scope(*link.Document());
    const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(1);
    if (!ref) {
        ADD_FAILURE() << "no page 1";
        return {};
    }
    std::string error;
    const pdf::TPDFBitmap bitmap = link.Document()->RenderPageBitmap(*ref, dpi, pdf::TGDIPlusSettings{},
                                                                     pdf::PicassoCanvasFactory(), error);
    EXPECT_FALSE(bitmap.Empty()) << error;
    return bitmap.Empty() ? testsupport::GrayImage{}
                          : testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
}

// Whether a pixel of the box (points from the page's top left at 72 DPI, ends excluded) is dark.
bool inkIn(const testsupport::GrayImage &page, int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, page.width); ++x)
            if (page.at(x, y) < 128)
                return true;
    return false;
}

// The page written to a file and opened; the run-time CMaps must be there.
class CJKPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H")) << "poppler-data is missing";
        testsupport::writeFile(file, cjkPage());
        link = std::make_unique<pdf::TSmartPDFLink>(file, "", true);
        ASSERT_TRUE(link->OK());
    }

    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "cjk.pdf";
    std::unique_ptr<pdf::TSmartPDFLink> link;
};

// Each glyph stands in its em box: ink in the box of every glyph, none in the boxes of the blanks
// and none past a line's end. Needs only the run-time fonts and CMaps.
TEST_F(CJKPages, GlyphsWhereTheirCodesPlaceThem) {
    const testsupport::GrayImage page = renderPage(*link, 72);
    ASSERT_EQ(page.width, 400);
    ASSERT_EQ(page.height, 300);

    // A horizontal line: the em boxes from x along the baseline (points from the top); "ink"
    // marks which of them hold a glyph. The 1-pt inset keeps a neighbour's edge out.
    const auto line = [&](const char *what, double x, double baseline, double size, const std::string &ink,
                          bool endsLine = true) {
        const int top = static_cast<int>(baseline - 0.88 * size), bottom = static_cast<int>(baseline + 0.12 * size);
        for (std::size_t k = 0; k < ink.size(); ++k) {
            const int left = static_cast<int>(x + k * size), right = static_cast<int>(x + (k + 1) * size);
            EXPECT_EQ(inkIn(page, left + 1, top, right - 1, bottom + 1), ink[k] == 'x') << what << ", em " << k;
        }
        const int end = static_cast<int>(x + ink.size() * size);
        EXPECT_TRUE(!endsLine || !inkIn(page, end + 1, top, end + 8, bottom)) << what << ": ink past its end";
    };
    // A column: the em boxes down from the top, centred on x.
    const auto column = [&](const char *what, double x, double top, double size, int glyphs) {
        const int left = static_cast<int>(x - size / 2), right = static_cast<int>(x + size / 2);
        for (int k = 0; k < glyphs; ++k)
            EXPECT_TRUE(inkIn(page, left, static_cast<int>(top + k * size) + 1, right, static_cast<int>(top + (k + 1) * size) - 1))
                << what << ", em " << k;
        const int end = static_cast<int>(top + glyphs * size);
        EXPECT_FALSE(inkIn(page, left, end + 2, right, 300)) << what << ": ink below its end";
        EXPECT_FALSE(inkIn(page, left - 6, static_cast<int>(top), left - 2, end)) << what << ": ink left of it";
    };
    // Eight CJK glyphs, then the Latin text in Helvetica (" Latin after", 104 pt at 22 pt).
    line("Identity-H", 20, 40, 22, "xxxxxxxx", false);
    EXPECT_TRUE(inkIn(page, 205, 22, 295, 44)) << "the Latin text after the CJK text";
    // Shift-JIS: kanji, blanks and Latin letters of one byte, kana, each a CID 1000 wide.
    line("90ms-RKSJ-H", 20, 85, 20, "xxx.xxx.xx.xxx");
    line("UniGB-UCS2-H", 20, 130, 20, "xxxx");
    line("GBK-EUC-H", 20, 175, 20, "xxxx");
    line("B5pc-H", 20, 220, 20, "xxxx");
    line("KSCms-UHC-H", 20, 265, 20, "xxx");
    // Vertical writing hangs each glyph from its vertical origin: half its width left of the
    // pen and 0.88 em above it, the column starting at the text position.
    column("Identity-V", 370, 20, 24, 7);
    column("UniJIS-UCS2-V", 320, 20, 20, 5);
}

TEST_F(CJKPages, DrawnAsMuPDFDrawsThemAndReadAsPopplerReadsThem) {
    ASSERT_TRUE(testsupport::requireTools({"mutool", "pdftoppm", "pdftotext"}));
    const pdf::TPDFIndRef *ref = link->Document()->GetPageRef(1);
    ASSERT_NE(ref, nullptr);

    const testsupport::GrayImage ours = renderPage(*link, testsupport::kMarksDpi);
    ASSERT_FALSE(ours.empty());
    const auto mupdf = testsupport::RenderWithMupdf(file, 1, testsupport::kMarksDpi, dir.path());
    const auto poppler = testsupport::RenderWithPoppler(file, 1, testsupport::kMarksDpi, dir.path());
    ASSERT_FALSE(mupdf.empty());
    ASSERT_FALSE(poppler.empty());
    const int missingOurs = testsupport::MissingMarks(ours, mupdf), missingPoppler = testsupport::MissingMarks(poppler, mupdf);
    RecordProperty("missing_marks_ours", missingOurs);
    RecordProperty("missing_marks_poppler", missingPoppler);
    EXPECT_LE(missingOurs, missingPoppler) << "MuPDF's marks we leave out: " << missingOurs << ", Poppler: " << missingPoppler;
    EXPECT_GE(testsupport::Ssim(ours, mupdf), testsupport::Ssim(poppler, mupdf) - 0.02);

    // The funnel holds every character pdftotext reads, and no other.
    pdf::TPDFRenderer renderer;
    pdf::TPDFFunnelTarget target;
    std::string error;
    link->Document()->RenderPage(renderer, target, *ref, error);
    EXPECT_EQ(error, "");
    std::string funnel;
    bool column = false;
    for (const pdf::TPDFFunnelRun &run : target.TextFunnel().Runs()) {
        funnel += run.text + "\n";
        // The vertical text is one run down its column.
        const auto [left, right] = std::minmax({run.bottomLeft.x, run.bottomRight.x, run.topRight.x, run.topLeft.x});
        const auto [bottom, top] = std::minmax({run.bottomLeft.y, run.bottomRight.y, run.topRight.y, run.topLeft.y});
        column = column || (run.text.starts_with("\u7E26\u66F8\u304D") && top - bottom > 5 * (right - left));
    }
    EXPECT_TRUE(column) << funnel;
    const std::string theirs = testsupport::captureCommand("pdftotext -q '" + file.string() + "' -");
    EXPECT_EQ(charactersOf(funnel), charactersOf(theirs)) << "ours:\n" << funnel << "pdftotext:\n" << theirs;
}

}  // namespace
