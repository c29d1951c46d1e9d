// Text in damaged embedded fonts still draws, in a substitute, as MuPDF draws it: a page that
// groff and Ghostscript made has its embedded programs damaged in place (their lengths kept) and
// is judged against `mutool draw`.

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kDpi = 72;
// The SSIM floor for these pages, 0.97, is stricter than the 0.9 used for damaged files.
constexpr double kLikeMuPDF = 0.97;

// The data of each embedded font program of an uncompressed file: [begin, end) offsets.
std::vector<std::pair<std::size_t, std::size_t>> fontPrograms(const std::string &file) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    // Matches FontFile, FontFile2 and FontFile3 references and captures the object number.
    const std::regex program(R"(/FontFile[23]? (\d+) 0 R)");
    for (std::sregex_iterator it(file.begin(), file.end(), program), end; it != end; ++it) {
        // Objects are found at the start of a line, as qpdf --qdf writes them. A missing object or
        // keyword carries npos through, and the entry is skipped.
        const std::size_t object = file.find("\n" + (*it)[1].str() + " 0 obj");
        const std::size_t data = object == std::string::npos ? object : file.find("stream\n", object);
        const std::size_t stop = data == std::string::npos ? data : file.find("endstream", data);
        // Plus 7 skips "stream\n", so the range starts at the first data byte.
        if (stop != std::string::npos)
            found.emplace_back(data + 7, stop);
    }
    return found;
}

testsupport::GrayImage renderOurs(const std::filesystem::path &file) {
    pdf::TSmartPDFLink link(file, "", true);
    // Empty results are returned, not asserted, so the comparisons below report the failure under
    // the damage's name.
    if (!link.OK())
        return {};
    const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(1);
    if (!ref)
        return {};
    std::string error;
    const pdf::TPDFBitmap bitmap =
        link.Document()->RenderPageBitmap(*ref, kDpi, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
    return testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
}

}  // namespace

TEST(DamagedFonts, TextInADamagedEmbeddedProgramDrawsInASubstitute) {
    if (!testsupport::requireTools({"groff", "ps2pdf", "qpdf", "mutool"}))
        return;
    testsupport::TempDir dir;
    const std::filesystem::path made = dir / "made.pdf", plain = dir / "plain.pdf", damaged = dir / "damaged.pdf";
    ASSERT_EQ(testsupport::runCommand("printf '.ft R\\nRoman text of a page.\\n.br\\n.ft B\\nBold words.\\n.br\\n.ft I\\n"
                                      "Italic words.\\n' | groff -Tps | ps2pdf - '" + made.string() + "'"),
              0);
    // Uncompressed streams without object streams let fontPrograms find the programs as plain
    // bytes and damage them in place.
    ASSERT_EQ(testsupport::runCommand("qpdf --qdf --object-streams=disable --stream-data=uncompress '" +
                                      made.string() + "' '" + plain.string() + "'"),
              0);
    const std::string original = testsupport::readFile(plain);
    const auto programs = fontPrograms(original);
    ASSERT_FALSE(programs.empty());
    struct Damage {
        const char *name;
        std::function<void(std::string &, std::size_t, std::size_t)> apply;
    };
    const Damage damages[] = {
        {"header and tables overwritten", [](std::string &f, std::size_t b, std::size_t) { f.replace(b, 16, 16, '\0'); }},
        {"the whole program garbage",
         [](std::string &f, std::size_t b, std::size_t e) {
             for (std::size_t i = b; i < e; ++i)
                 f[i] = static_cast<char>((i * 131) & 0xFF);
         }},
    };
    for (const Damage &d : damages) {
        std::string file = original;
        // Every program found is damaged the same way in the same copy.
        for (const auto &[begin, end] : programs)
            d.apply(file, begin, end);
        testsupport::writeFile(damaged, file);
        const testsupport::GrayImage ours = renderOurs(damaged);
        const testsupport::GrayImage mupdf = testsupport::RenderWithMupdf(damaged, 1, kDpi, dir.path());
        // If MuPDF draws nothing, there is no text to compare against, so the case stops.
        ASSERT_FALSE(testsupport::IsBlank(mupdf)) << d.name;
        EXPECT_FALSE(testsupport::IsBlank(ours)) << d.name;
        // Both draw the text in a substitute of the same family; without it the page is white.
        EXPECT_GE(testsupport::Ssim(ours, mupdf), kLikeMuPDF) << d.name;
    }
}
