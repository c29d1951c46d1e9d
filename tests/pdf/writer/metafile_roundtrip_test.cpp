// Real pages through our enhanced metafile and back: each page rendered to our EMF at 600 DPI,
// played into a written PDF, drawn by MuPDF beside MuPDF's drawing of the original. Set
// ORVIK_ROUNDTRIP_DIR to a folder of further PDFs to judge them too, the first
// ORVIK_ROUNDTRIP_PAGES pages of each (20 when unset); ORVIK_ROUNDTRIP_VERBOSE=1 prints every page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/objects/objects.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/writer/emw_parser.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"
#include "writer_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBar = 0.95;

int pagesPerFile() {
    const char *text = std::getenv("ORVIK_ROUNDTRIP_PAGES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 20;
}

// What the metafile cannot carry, named from the file's bytes: a page of such a file that fails
// the bar fails for it.
std::string apartReason(const std::string &bytes) {
    static const std::pair<const char *, const char *> kApart[] = {
        {"/ShadingType", "shading"}, {"/PatternType", "pattern"}, {"/SMask", "transparency (soft mask)"},
        {"/CA ", "transparency (alpha)"}, {"/ca ", "transparency (alpha)"}, {"/BM ", "blend mode"},
        {"/Dash", "dashes"}, {"/D [", "dashes"},
    };
    for (const auto &[key, reason] : kApart)
        if (bytes.find(key) != std::string::npos)
            return reason;
    return {};
}

// The image turned a quarter clockwise quarters times, as a page's Rotate shows it.
testsupport::GrayImage turned(testsupport::GrayImage image, int quarters) {
    for (int q = 0; q < ((quarters % 4) + 4) % 4; ++q) {
        testsupport::GrayImage out;
        out.width = image.height;
        out.height = image.width;
        out.pixels.resize(image.pixels.size());
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                out.pixels[static_cast<std::size_t>(x) * out.width + (out.width - 1 - y)] = image.at(x, y);
        image = std::move(out);
    }
    return image;
}

struct Tally {
    int pages = 0, passed = 0, qpdfFailed = 0;
    int plain = 0, plainPassed = 0;  // pages of files without a named reason
    std::vector<std::string> exceptions;  // with their reason
    std::vector<std::string> failures;
};

void judgeFile(const fs::path &file, const fs::path &work, Tally &tally, bool verbose) {
    pdf::TSmartPDFLink link(file, "", true);
    if (!link.OK())
        return;  // files the engine does not open are the render fidelity test's
    const std::string reason = apartReason(testsupport::readFile(file));
    const int count = std::min(link.Document()->GetPageCount(), pagesPerFile());
    for (int p = 1; p <= count; ++p) {
        const std::string where = file.filename().string() + " page " + std::to_string(p);
        const testsupport::GrayImage original = testsupport::RenderWithMupdf(file, p, 72, work);
        const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(p);
        if (original.empty() || !ref)
            continue;
        std::string error;
        const std::vector<std::uint8_t> emf =
            link.Document()->RenderPageMetafile(*ref, pdf::TPDFMetafileTarget::kEMF, 600, error);
        int rotate = 0;
        {
            pdf::TSmartPDFDocument::ResolveScope scope(*link.Document());
            pdf::TPDFStructure objects;
            for (pdf::TPDFDictionary *node = link.Document()->GetPageDict(*ref, objects); node;) {
                if (const auto *r = pdf::pdf_cast<pdf::TPDFNumeric>(node->GetValue("Rotate"))) {
                    rotate = static_cast<int>(r->AsInteger());
                    break;
                }
                const auto *parent = pdf::pdf_cast<pdf::TPDFIndRef>(node->GetValue("Parent"));
                node = parent ? pdf::pdf_cast<pdf::TPDFDictionary>(link.Document()->Resolve(parent->ObjNum(), parent->Generation())) : nullptr;
            }
        }
        ++tally.pages;
        double ssim = 0;
        if (!emf.empty()) {
            int skipped = 0;
            const fs::path written = work / "roundtrip.pdf";
            std::ofstream(written, std::ios::binary) << pdfwriter::MetafileToPdf(emf, skipped);
            if (!writertest::QpdfCheck(written.string())) {
                ++tally.qpdfFailed;
                tally.failures.push_back(where + ": qpdf --check fails");
            }
            ssim = testsupport::Ssim(turned(testsupport::RenderWithMupdf(written, 1, 72, work), rotate / 90), original);
        }
        const bool passes = ssim >= kBar;
        tally.passed += passes;
        tally.plain += reason.empty();
        tally.plainPassed += passes && reason.empty();
        const std::string line = where + ": ssim " + std::to_string(ssim).substr(0, 5) +
                                 (error.empty() ? "" : " (" + error.substr(0, 60) + ")");
        if (!passes)
            (reason.empty() ? tally.failures : tally.exceptions).push_back(line + (reason.empty() ? "" : ": " + reason));
        if (verbose)
            std::printf("  %s%s\n", line.c_str(), passes ? "" : " FAIL");
    }
}

}  // namespace

TEST(MetafileRoundTrip, PagesComeBackThroughOurEmfAsMuPDFDrewThem) {
    // The oracles are installed by scripts/install-deps.sh; without them the check cannot be made.
    ASSERT_TRUE(testsupport::haveTool("mutool")) << "mupdf-tools missing";
    ASSERT_TRUE(testsupport::haveTool("qpdf")) << "qpdf missing";
    testsupport::TempDir dir;
    const fs::path corpus = dir / "corpus";
    fs::create_directories(corpus);
    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 '" +
                                      (testsupport::dataDir().parent_path() / "pdf_corpus" / "make_corpus.py").string() +
                                      "' '" + corpus.string() + "' > /dev/null 2>&1"),
              0);
    std::vector<fs::path> files;
    const char *extra = std::getenv("ORVIK_ROUNDTRIP_DIR");
    for (const fs::path &folder : {corpus, fs::path(extra ? extra : "")})
        if (!folder.empty() && fs::is_directory(folder))
            for (const auto &entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".pdf")
                    files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    Tally tally;
    for (const fs::path &file : files)
        judgeFile(file, dir.path(), tally, std::getenv("ORVIK_ROUNDTRIP_VERBOSE") != nullptr);
    // The bar holds for the pages of files without a named reason: the corpus keeps gaining pages
    // of what the metafile cannot carry (shadings, patterns, transparency).
    const double share = tally.plain ? static_cast<double>(tally.plainPassed) / tally.plain : 0;
    std::printf("round trip: %d of %d pages within SSIM %.2f (%.1f%% of the %d without a named reason), %zu named "
                "exceptions, %d qpdf failures\n",
                tally.passed, tally.pages, kBar, 100 * share, tally.plain, tally.exceptions.size(), tally.qpdfFailed);
    for (const std::string &e : tally.exceptions)
        std::printf("  exception: %s\n", e.c_str());
    for (const std::string &f : tally.failures)
        std::printf("  FAIL: %s\n", f.c_str());
    EXPECT_GE(share, 0.9);
    EXPECT_EQ(tally.qpdfFailed, 0);
}
