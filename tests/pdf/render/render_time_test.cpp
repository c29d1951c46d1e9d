// The time limit of a page: CPU time, read while glyphs are rasterised too, with the wall clock as
// a last resort.

#include "pdf/canvas/null_canvas.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/bitmap_target.h"
#include "platform/clock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

using namespace pdf;
using namespace std::chrono_literals;

namespace {

// A canvas that takes time as a real one does, by the pixels each fill or glyph covers: CPU time
// of the drawing thread, and wall time that passes slower than that on a machine busy with
// other work.
class TCostlyCanvas : public TPDFNullCanvas {
public:
    TCostlyCanvas(platform::ManualClock &clock, double cpuNsPerPixel, double wallNsPerPixel)
        : TPDFNullCanvas(true), clock_(clock), cpuNsPerPixel_(cpuNsPerPixel), wallNsPerPixel_(wallNsPerPixel) {}
    void BeginPath() override { box_ = {1e300, 1e300, -1e300, -1e300}; }
    void MoveTo(double x, double y) override { touch(x, y); }
    void LineTo(double x, double y) override { touch(x, y); }
    void FillPath() override { take(std::max(0.0, box_[2] - box_[0]) * std::max(0.0, box_[3] - box_[1])); }
    // The glyph's em square.
    void FillGlyph(const void *, const std::string &, const TPDFMatrix &m, const GlyphOutline &) override {
        take(std::fabs(m.a * m.d - m.b * m.c) * 1e6);
    }

private:
    void touch(double x, double y) {
        box_ = {std::min(box_[0], x), std::min(box_[1], y), std::max(box_[2], x), std::max(box_[3], y)};
    }
    void take(double pixels) {
        clock_.spend(std::chrono::nanoseconds(static_cast<std::int64_t>(pixels * cpuNsPerPixel_)));
        wallNs_ += pixels * wallNsPerPixel_;
        const auto ms = static_cast<std::int64_t>(wallNs_ / 1e6);
        clock_.advance(std::chrono::milliseconds(ms));
        wallNs_ -= static_cast<double>(ms) * 1e6;
    }

    platform::ManualClock &clock_;
    const double cpuNsPerPixel_, wallNsPerPixel_;
    double wallNs_ = 0;
    std::array<double, 4> box_{};
};

std::string repeated(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A letter page of the content, with Helvetica as F1.
std::string letterPage(const std::string &content) {
    return testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

}  // namespace

// 2 000 fills of the page (484 704 pixels each), or 5 000 glyphs of 500 points one over the other
// in one string (250 000 pixels each), at the renderer's limits (20 s of CPU, 30 s of wall time).
// The page is cut by the CPU time it takes, however busy the machine; the wall clock ends it only
// when its threads hardly run, and a long string of costly glyphs ends within its limit too.
TEST(RenderTime, APageIsCutByItsCPUTimeAndByTheWallClockOnlyAsALastResort) {
    const std::string fills = repeated("0 0 612 792 re f ", 2000);
    const std::string glyphs = "BT /F1 500 Tf 50 200 Td [" + repeated("(A) 667 ", 5000) + "] TJ ET";
    const struct {
        const char *what;
        const std::string &content;
        double cpuNsPerPixel, wallNsPerPixel;
        TRenderStatus status;
        // When the page is cut, the CPU time or the wall time then at least at its limit, and
        // little past it.
        bool byWall;
    } cases[] = {
        // 39 s of CPU.
        {"a costly page", fills, 40, 40, TRenderStatus::TimeLimit, false},
        // 4 s of CPU over 24 s: other programs take the cores.
        {"a busy machine", fills, 4, 25, TRenderStatus::Drawn, false},
        // 4 s of CPU over 39 s.
        {"a machine too busy", fills, 4, 40, TRenderStatus::TimeLimit, true},
        // 10 ms each, 50 s of CPU, all of it after the string's glyphs were counted.
        {"a long string of costly glyphs", glyphs, 40, 40, TRenderStatus::TimeLimit, false},
    };
    testsupport::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "page.pdf";
        testsupport::writeFile(file, letterPage(c.content));
        TSmartPDFLink link(file, "", true);
        ASSERT_TRUE(link.OK());
        TSmartPDFDocument &document = *link.Document();
        platform::ManualClock clock;
        const platform::ScopedClock scoped(clock);
        TPDFRenderer renderer;
        TPDFBitmapTarget target(
            [&clock, &c](TPDFBitmap &, const TGDIPlusSettings &) {
                return std::unique_ptr<TPDFGenericCanvas>(
                    std::make_unique<TCostlyCanvas>(clock, c.cpuNsPerPixel, c.wallNsPerPixel));
            },
            TGDIPlusSettings{});
        std::string errorText;
        document.RenderPage(renderer, target, *document.GetPageRef(1), errorText);
        EXPECT_EQ(renderer.Status(), c.status) << errorText;
        if (c.status == TRenderStatus::Drawn)
            continue;
        EXPECT_EQ(errorText, "The page needs more work or time than one render may take");
        const std::chrono::nanoseconds used = c.byWall ? std::chrono::nanoseconds(clock.elapsed()) : clock.cpuTimeSpent();
        const std::chrono::seconds limit = c.byWall ? 30s : 20s;
        EXPECT_GE(used, limit);
        EXPECT_LE(used, limit + 500ms);
    }
}
