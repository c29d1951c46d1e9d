// Loading the fonts of a text-heavy page and drawing its glyphs: cold (installed fonts found,
// read and parsed again, as a process that has not seen them) and with the process-wide byte
// cache warm (what every render request after the first one costs).

#include "command_line.h"
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "pdf/canvas/null_canvas.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/installed_font_provider.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"

namespace {

// The fonts a typical office page names without embedding them.
const char *const kFonts[] = {
    "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    "<< /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
    "<< /Subtype /Type1 /BaseFont /Times-Italic /Encoding /WinAnsiEncoding >>",
    "<< /Subtype /Type1 /BaseFont /Courier >>",
    "<< /Subtype /TrueType /BaseFont /Arial,Bold /FontDescriptor << /Flags 32 >> /Encoding /WinAnsiEncoding >>",
    "<< /Subtype /Type1 /BaseFont /ZapfDingbats >>",
};

const char kText[] =
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! 0123456789 "
    "Sphinx of black quartz, judge my vow; how vexingly quick daft zebras jump (\"quoted\") & more: 42%.";

// Counts path segments instead of drawing them.
class CountingCanvas : public pdf::TPDFNullCanvas {
public:
    void BeginPath() override {}
    void MoveTo(double, double) override { ++segments; }
    void LineTo(double, double) override { ++segments; }
    void CurveTo(double, double, double, double, double, double) override { ++segments; }
    void QuadCurveTo(double, double, double, double) override { ++segments; }
    void ClosePath() override {}
    std::size_t segments = 0;
};

// A page: each font shows the text `lines` times (8190 glyphs for 6 lines); 0 lines only loads.
std::size_t loadAndDraw(pdf::TInstalledFontProvider &provider, int lines) {
    pdf::TPDFStructure structure;
    std::map<int, pdf::TPDFObject *> objects;
    int number = 0;
    for (const char *font : kFonts)
        objects[++number] = structure.ParseObject(font);
    structure.OnResolve = [&](const pdf::TPDFIndRef &, std::int32_t n, std::int32_t, pdf::TPDFObject *&result) {
        result = objects.count(n) ? objects[n] : nullptr;
    };
    pdf::TPDFFontCollection fonts;
    fonts.FontProvider = &provider;
    fonts.LoadRasterizers = true;
    CountingCanvas canvas;
    std::size_t drawn = 0;
    pdf::TGlyphWidths widths;
    for (int n = 1; n <= number; ++n) {
        fonts.SelectFont(*structure.NewIndRef(n, 0), widths);
        const auto &font = *fonts.CurrentFont;
        for (int line = 0; line < lines; ++line) {
            for (const char c : kText) {
                const auto code = static_cast<unsigned char>(c);
                drawn += font.Rasterizer &&
                         font.Rasterizer->DrawGlyph(&canvas, {0.012, 0, 0, 0.012, 40, 700.0 - line * 14},
                                                    font.GlyphNames[code], widths[code], 0);
            }
        }
    }
    return drawn;
}

// Milliseconds per run, over runs taking at least `seconds` in all.
double millisecondsPerRun(const std::function<void()> &run, double seconds) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    int runs = 0;
    double elapsed = 0;
    do {
        run();
        ++runs;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < seconds);
    return elapsed * 1000 / runs;
}

}  // namespace

constexpr const char *kUsage =
    "usage: font_load_bench\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    std::size_t glyphs = 0;
    double cold[2], warm[2];
    for (int draw = 0; draw < 2; ++draw) {
        const int lines = draw ? 6 : 0;
        cold[draw] = millisecondsPerRun(
            [&] {
                platform::TInstalledFontCache cache;
                pdf::TSystemFontProvider provider(cache);
                glyphs = loadAndDraw(provider, lines);
            },
            2.0);
        loadAndDraw(pdf::TSystemFontProvider::Process(), lines);
        warm[draw] = millisecondsPerRun([&] { glyphs = loadAndDraw(pdf::TSystemFontProvider::Process(), lines); }, 1.0);
    }
    std::printf("fonts of a text-heavy page (%zu fonts, %zu glyphs drawn)\n", std::size(kFonts), glyphs);
    std::printf("                          cold (found, read, parsed)   byte cache warm   cold / warm\n");
    std::printf("  load the fonts          %10.2f ms %21.2f ms %12.1f\n", cold[0], warm[0], cold[0] / warm[0]);
    std::printf("  load and draw the page  %10.2f ms %21.2f ms %12.1f\n", cold[1], warm[1], cold[1] / warm[1]);
    return 0;
}
