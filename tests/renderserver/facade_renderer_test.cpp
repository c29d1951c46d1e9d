#include "renderserver/facade_renderer.h"

#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using renderserver::RenderOutcome;

// The program's renderer names the kind of every result, so the server never has to guess it
// from the reason's wording.
TEST(FacadePageRendererTest, EachResultCarriesItsKind) {
    testsupport::TempDir dir;
    const std::string onePage = testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R >>",
        "<< /Length 24 >>\nstream\n0 0 1 rg 0 0 36 36 re f\nendstream",
    });
    testsupport::writeFile(dir / "page.pdf", onePage);
    // A Pages node that is its own first kid: its Count promises pages the tree never leads to.
    testsupport::writeFile(dir / "loop.pdf", testsupport::pdfOfObjects({
                                                 "<< /Type /Catalog /Pages 2 0 R >>",
                                                 "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 1000 >>",
                                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >>",
                                             }));
    testsupport::writeFile(dir / "damaged.pdf", "%PDF-1.4 this is no PDF");
    testsupport::writeFile(dir / "text.pdf", "plain text with a PDF name");
    {
        testpdf::PdfBuilder b;
        b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        b.object(3, "<< /Filter /Adobe.PubSec /V 4 /R 4 >>");
        b.finish(b.classicXref("/Size 4 /Root 1 0 R /Encrypt 3 0 R"));
        testsupport::writeFile(dir / "pubsec.pdf", b.bytes());
    }
    const bool haveQpdf = testsupport::requireTools({"qpdf"});
    if (haveQpdf) {
        ASSERT_EQ(testsupport::runCommand("qpdf --encrypt usr own 256 -- '" + (dir / "page.pdf").string() + "' '" +
                                          (dir / "r6.pdf").string() + "'"),
                  0);
    }
    const struct {
        const char *name;
        std::string file;
        int page;
        RenderOutcome outcome;
        bool drawn;
        const char *password = "";
        const char *reason = nullptr;  // the reason given, where it matters
    } cases[] = {
        {"a whole page", (dir / "page.pdf").string(), 1, RenderOutcome::Drawn, true},
        {"a missing file", (dir / "missing.pdf").string(), 1, RenderOutcome::FileUnreadable, false},
        {"a damaged file", (dir / "damaged.pdf").string(), 1, RenderOutcome::Damaged, false},
        {"no PDF", (dir / "text.pdf").string(), 1, RenderOutcome::NotPDF, false},
        {"a public-key handler", (dir / "pubsec.pdf").string(), 1, RenderOutcome::EncryptionUnsupported, false},
        {"R6 without password", (dir / "r6.pdf").string(), 1, RenderOutcome::PasswordNeeded, false},
        {"R6 wrong password", (dir / "r6.pdf").string(), 1, RenderOutcome::PasswordWrong, false, "own1"},
        {"R6 user password", (dir / "r6.pdf").string(), 1, RenderOutcome::Drawn, true, "usr"},
        {"R6 owner password", (dir / "r6.pdf").string(), 1, RenderOutcome::Drawn, true, "own"},
        {"a page past the last", (dir / "page.pdf").string(), 2, RenderOutcome::PageMissing, false, "",
         "Seite 2 gibt es in der PDF-Datei nicht."},
        {"a page tree that loops", (dir / "loop.pdf").string(), 1, RenderOutcome::PageMissing, false, "",
         "Seite 1 kann nicht gelesen werden: Der Seitenbaum der PDF-Datei ist beschädigt oder zu groß."},
        {"page 0", (dir / "page.pdf").string(), 0, RenderOutcome::PageMissing, false},
    };
    const renderserver::PageRenderer render = renderserver::FacadePageRenderer();
    for (const auto &c : cases) {
        if (!haveQpdf && c.file.ends_with("r6.pdf"))
            continue;
        const renderserver::PageImage image = render(c.file, c.page, 72, 75, c.password);
        EXPECT_EQ(image.outcome, c.outcome) << c.name;
        EXPECT_EQ(!image.jpeg.empty(), c.drawn) << c.name;
        EXPECT_EQ(image.errorText.empty(), c.drawn) << c.name;
        if (c.reason)
            EXPECT_EQ(image.errorText, c.reason) << c.name;
        if (c.outcome == RenderOutcome::EncryptionUnsupported) {
            EXPECT_NE(image.errorText.find("Adobe.PubSec"), std::string::npos) << image.errorText;
        }
    }
}

}  // namespace

namespace {

// Scrolling through a manual asks for its pages one by one: the file stays open for the next page
// while it is unchanged, and a file written anew is opened anew.
TEST(FacadePageRendererTest, TheFileStaysOpenForItsNextPageUntilItChanges) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "doc.pdf", other = dir / "other.pdf";
    testsupport::writeFile(file, testsupport::emptyPagesPdf(1));
    const auto kept = std::make_shared<renderserver::OpenFacades>(2);
    const renderserver::PageRenderer render = renderserver::FacadePageRenderer(kept);
    EXPECT_EQ(render(file.string(), 1, 72, 75, "").outcome, RenderOutcome::Drawn);
    EXPECT_EQ(kept->Count(), 1u);
    EXPECT_EQ(render(file.string(), 2, 72, 75, "").outcome, RenderOutcome::PageMissing);
    EXPECT_EQ(kept->Count(), 1u) << "a missing page leaves the file open";
    testsupport::writeFile(other, testsupport::emptyPagesPdf(2));
    std::filesystem::rename(other, file);
    EXPECT_EQ(render(file.string(), 2, 72, 75, "").outcome, RenderOutcome::Drawn);
    EXPECT_EQ(render((dir / "missing.pdf").string(), 1, 72, 75, "").outcome, RenderOutcome::FileUnreadable);
    EXPECT_EQ(kept->Count(), 2u) << "the new file's opening beside the old one's, which waits to go unused; none "
                                    "for a file that did not open";
}

}  // namespace
