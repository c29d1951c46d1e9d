// Page fidelity of the whole engine against MuPDF (Poppler as second opinion) over the corpus of
// small PDFs made at test time. Set ORVIK_FIDELITY_DIR to a folder of further PDFs (the TeX Live
// manuals, say) to judge them too, the first ORVIK_FIDELITY_PAGES pages of each (20 when unset);
// ORVIK_FIDELITY_VERBOSE=1 prints every page; ORVIK_FIDELITY_SAVE=dir keeps our 72 DPI render of every
// failing page there as a PPM, to look at beside MuPDF's.
//
// The figures are printed on every run. The bar (90% of the pages pass, none blank where MuPDF
// draws) holds once the engine shows text: nearly every corpus page carries text, so until the
// text operators are installed in the renderer the check can only report.

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/objects/objects.h"
#include "pdf/picasso/picasso.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Pages judged per file.
int maxPagesPerFile() {
    const char *text = std::getenv("ORVIK_FIDELITY_PAGES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 20;
}


struct Tally {
    int pages = 0, passed = 0, blank = 0;
    int popplerPassed = 0;  // Poppler against MuPDF by the mirror of our rule: how far a second good renderer gets
    int missingMarks = 0;  // pages that fail (only) by the marks they leave out
    std::map<std::string, testsupport::PageVerdict> verdicts;  // by file name and page
    std::vector<std::pair<double, std::string>> failures;  // (SSIM, where and why)
    std::vector<std::string> mupdfCannotDraw;  // pages without a reference, counted apart by name
};

// Poppler judged as ours is, with the roles swapped: at least 0.98 SSIM or within 0.02 of ours,
// and no more than two of MuPDF's marks left out beyond the ones ours leaves out.
bool popplerPassesByOurRule(const testsupport::PageVerdict &v) {
    return (v.ssimPoppler >= 0.98 || v.ssimPoppler >= v.ssimMupdf - 0.02) && v.missingPoppler <= v.missingOurs + 2;
}

void savePpm(const std::filesystem::path &path, const pdf::TPDFBitmap &bitmap) {
    std::string data = "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) + "\n255\n";
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t *row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            data += {static_cast<char>(row[4 * x + 2]), static_cast<char>(row[4 * x + 1]), static_cast<char>(row[4 * x])};
    }
    testsupport::writeFile(path, data);
}

void judgeFile(const std::filesystem::path &file, const std::filesystem::path &work, Tally &tally, bool verbose) {
    pdf::TSmartPDFLink link(file, "", true);
    if (!link.OK()) {
        ++tally.pages;
        tally.failures.push_back({0, file.filename().string() + ": does not open"});
        return;
    }
    const int count = std::min(link.Document()->GetPageCount(), maxPagesPerFile());
    for (int p = 1; p <= count; ++p) {
        const testsupport::GrayImage mupdf = testsupport::RenderWithMupdf(file, p, 72, work);
        if (mupdf.empty()) {
            // MuPDF cannot draw it either: nothing to compare with, so it is named apart.
            tally.mupdfCannotDraw.push_back(file.filename().string() + " page " + std::to_string(p));
            continue;
        }
        const testsupport::GrayImage poppler = testsupport::RenderWithPoppler(file, p, 72, work);
        std::string error;
        testsupport::GrayImage ours, oursMarks;
        pdf::TPDFBitmap oursColour;
        if (const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(p)) {
            for (const int dpi : {72, testsupport::kMarksDpi}) {
                pdf::TPDFBitmap bitmap = link.Document()->RenderPageBitmap(*ref, dpi, pdf::TGDIPlusSettings{},
                                                                           pdf::PicassoCanvasFactory(), error);
                if (!bitmap.Empty())
                    (dpi == 72 ? ours : oursMarks) =
                        testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
                if (dpi == 72)
                    oursColour = std::move(bitmap);
            }
        }
        testsupport::PageVerdict v = testsupport::JudgePage(ours, mupdf, poppler);
        const bool ssimPasses = v.passes;
        testsupport::JudgeMarks(v, oursMarks, testsupport::RenderWithMupdf(file, p, testsupport::kMarksDpi, work),
                                testsupport::RenderWithPoppler(file, p, testsupport::kMarksDpi, work));
        tally.missingMarks += ssimPasses && !v.passes;
        tally.popplerPassed += popplerPassesByOurRule(v);
        if (!v.passes && !oursColour.Empty())
            if (const char *save = std::getenv("ORVIK_FIDELITY_SAVE"))
                savePpm(std::filesystem::path(save) / (file.stem().string() + "-" + std::to_string(p) + ".ppm"), oursColour);
        tally.verdicts[file.filename().string() + " page " + std::to_string(p)] = v;
        const std::string where = file.filename().string() + " page " + std::to_string(p);
        std::string result = v.passes ? "pass" : "FAIL";
        if (v.passes) {
            ++tally.passed;
            ++tally.pages;
        } else {
            ++tally.pages;
            tally.blank += v.blankWhereMupdfDraws;
            tally.failures.push_back({v.ssimMupdf, where + (v.blankWhereMupdfDraws ? " BLANK" : "") +
                                                      (error.empty() ? "" : " (" + error.substr(0, 80) + ")")});
        }
        if (verbose || !v.passes)
            std::printf("  %-48s ssim %.3f psnr %5.2f poppler %.3f  missing %d (poppler %d)  %s\n", where.c_str(),
                        v.ssimMupdf, v.psnrMupdf, v.ssimPoppler, v.missingOurs, v.missingPoppler, result.c_str());
    }
}

// True when the renderer draws the glyphs of a plain text page.
bool engineShowsText(const std::filesystem::path &work) {
    const auto ps = work / "probe.ps", pdfFile = work / "probe.pdf";
    testsupport::writeFile(ps, "%!PS\n<< /PageSize [200 50] >> setpagedevice /Helvetica findfont 40 scalefont setfont "
                               "10 10 moveto (Text) show showpage\n");
    if (testsupport::runCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile='" + pdfFile.string() +
                                "' '" + ps.string() + "' >/dev/null 2>&1") != 0)
        return false;
    pdf::TSmartPDFLink link(pdfFile, "", true);
    const pdf::TPDFIndRef *ref = link.OK() ? link.Document()->GetPageRef(1) : nullptr;
    if (!ref)
        return false;
    std::string error;
    const pdf::TPDFBitmap bitmap = link.Document()->RenderPageBitmap(*ref, 72, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
    return !bitmap.Empty() &&
           !testsupport::IsBlank(testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride()));
}

}  // namespace

TEST(RenderFidelity, CorpusPagesLookLikeMuPDFs) {
    // The oracles are installed by scripts/install-deps.sh; without them the check cannot be made.
    ASSERT_TRUE(testsupport::haveTool("mutool")) << "mupdf-tools missing";
    ASSERT_TRUE(testsupport::haveTool("pdftoppm")) << "poppler-utils missing";
    ASSERT_TRUE(testsupport::haveTool("gs")) << "ghostscript missing";
    testsupport::TempDir dir;
    const auto corpus = dir / "corpus";
    std::filesystem::create_directories(corpus);
    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 '" + (testsupport::dataDir().parent_path() / "pdf_corpus" / "make_corpus.py").string() +
                                      "' '" + corpus.string() + "' > /dev/null 2>&1"),
              0);
    std::vector<std::filesystem::path> files;
    for (const auto &folder : {corpus, std::filesystem::path(std::getenv("ORVIK_FIDELITY_DIR") ? std::getenv("ORVIK_FIDELITY_DIR") : "")})
        if (!folder.empty() && std::filesystem::is_directory(folder))
            for (const auto &entry : std::filesystem::directory_iterator(folder))
                if (entry.path().extension() == ".pdf")
                    files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    const bool verbose = std::getenv("ORVIK_FIDELITY_VERBOSE") != nullptr;
    Tally tally;
    for (const auto &file : files)
        judgeFile(file, dir.path(), tally, verbose);
    std::sort(tally.failures.begin(), tally.failures.end());
    const double share = tally.pages ? static_cast<double>(tally.passed) / tally.pages : 0;
    std::printf("fidelity: %d of %d pages pass (%.1f%%), %d blank where MuPDF draws, %d fail only by missing marks\n",
                tally.passed, tally.pages, 100 * share, tally.blank, tally.missingMarks);
    std::printf("poppler by the same rule: %d of %d pages (%.1f%%)\n", tally.popplerPassed, tally.pages,
                tally.pages ? 100.0 * tally.popplerPassed / tally.pages : 0.0);
    for (std::size_t i = 0; i < std::min<std::size_t>(tally.failures.size(), 10); ++i)
        std::printf("  worst: %.3f %s\n", tally.failures[i].first, tally.failures[i].second.c_str());
    std::printf("%zu pages MuPDF cannot draw\n", tally.mupdfCannotDraw.size());
    for (const std::string &page : tally.mupdfCannotDraw)
        std::printf("  MuPDF cannot draw: %s\n", page.c_str());
    // The fixture of built-in encodings (ligatures and quotes at codes StandardEncoding leaves
    // empty), Symbol and ZapfDingbats without an encoding, and a slanted font: nothing MuPDF draws
    // is left out.
    const auto fixture = tally.verdicts.find("builtin_encodings.pdf page 1");
    ASSERT_NE(fixture, tally.verdicts.end());
    EXPECT_TRUE(fixture->second.passes);
    EXPECT_EQ(fixture->second.missingOurs, 0);
    // Pages of features once drawn wrong, each judged whole: blend modes inside non-isolated
    // groups that mix with the page under them, and form fields drawn from their values.
    for (const char *page : {"transparency_non_isolated.pdf page 1", "form_fields_without_appearance.pdf page 1"}) {
        const auto verdict = tally.verdicts.find(page);
        ASSERT_NE(verdict, tally.verdicts.end()) << page;
        EXPECT_TRUE(verdict->second.passes) << page << ": ssim " << verdict->second.ssimMupdf << ", missing marks "
                                            << verdict->second.missingOurs;
    }
    EXPECT_TRUE(engineShowsText(dir.path())) << "the renderer shows no text on a plain text page";
    EXPECT_GE(share, 0.9);
    EXPECT_EQ(tally.blank, 0);
}
