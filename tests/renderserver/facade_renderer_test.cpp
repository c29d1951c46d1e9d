#include "renderserver/facade_renderer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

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
    testsupport::writeFile(dir / "damaged.pdf", "%PDF-1.4 this is no PDF");
    const struct {
        const char *name;
        std::string file;
        int page;
        RenderOutcome outcome;
        bool drawn;
    } cases[] = {
        {"a whole page", (dir / "page.pdf").string(), 1, RenderOutcome::Drawn, true},
        {"a missing file", (dir / "missing.pdf").string(), 1, RenderOutcome::FileUnreadable, false},
        {"a damaged file", (dir / "damaged.pdf").string(), 1, RenderOutcome::FileUnreadable, false},
        {"a page past the last", (dir / "page.pdf").string(), 2, RenderOutcome::PageMissing, false},
        {"page 0", (dir / "page.pdf").string(), 0, RenderOutcome::PageMissing, false},
    };
    const renderserver::PageRenderer render = renderserver::FacadePageRenderer();
    for (const auto &c : cases) {
        const renderserver::PageImage image = render(c.file, c.page, 72, 75);
        EXPECT_EQ(image.outcome, c.outcome) << c.name;
        EXPECT_EQ(!image.jpeg.empty(), c.drawn) << c.name;
        EXPECT_EQ(image.errorText.empty(), c.drawn) << c.name;
    }
}

}  // namespace
