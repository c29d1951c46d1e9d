// engine_outputs [--dpi N] --page K[-M] [--password P] --out FILE.eps PDF
//   Writes each page as EPS (FILE with "%d" replaced by the page number, as `pdftops -eps` is run
//   page by page) at N DPI (default 72), and prints the CPU each page took.
// engine_outputs --page K [--password P] --funnel PDF
//   Prints the text funnel's runs of that page, one a line: the text, then its box (left, bottom,
//   right, top in points, y upwards).
// The outputs that need no canvas, in a program that links the engine alone: no Qt, no GUI
// libraries to load and relocate at start, so that a whole process compares with `pdftops -eps`
// and `pdftotext -bbox` on what the work costs. pdf_render hands these jobs here.
// Exits non-zero when the file cannot be opened, a page is missing, or a page's render reports an
// error (what was drawn or read is still written): a page stopped by its time limit must not pass
// for a whole one.

#include "command_line.h"
#include "child_cpu.h"
#include "page_range.h"
#include "pdf/document/output_option.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "platform/stream.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int writeEPS(pdf::TSmartPDFLink &link, int dpi, int page, const std::string &out) {
    const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(page);
    if (!ref) {
        std::fprintf(stderr, "engine_outputs: no page %d\n", page);
        return 1;
    }
    platform::TMemoryStream stream;
    std::string error;
    const double started = bench::cpuMs(RUSAGE_SELF);
    link.Document()->RenderPageToStream(*ref, pdf::ooEPS, dpi, 75, pdf::TGDIPlusSettings{}, {}, stream, error);
    std::printf("page %d: %.1f ms CPU, %lld bytes\n", page, bench::cpuMs(RUSAGE_SELF) - started,
                static_cast<long long>(stream.Size()));
    if (!error.empty())
        std::fprintf(stderr, "engine_outputs: page %d: %s\n", page, error.c_str());
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, platform::TSeekOrigin::soBeginning);
    stream.Read(bytes.data(), stream.Size());
    std::FILE *file = std::fopen(out.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = file && std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "engine_outputs: cannot write %s\n", out.c_str());
        return 1;
    }
    return error.empty() ? 0 : 1;
}

int printFunnel(pdf::TSmartPDFLink &link, int page) {
    const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(page);
    if (!ref) {
        std::fprintf(stderr, "engine_outputs: no page %d\n", page);
        return 1;
    }
    pdf::TPDFRenderer renderer;
    pdf::TPDFFunnelTarget target;
    std::string error;
    link.Document()->RenderPage(renderer, target, *ref, error);
    if (!error.empty())
        std::fprintf(stderr, "engine_outputs: page %d: %s\n", page, error.c_str());
    for (const pdf::TPDFFunnelRun &run : target.TextFunnel().Runs()) {
        const double xs[4] = {run.bottomLeft.x, run.bottomRight.x, run.topRight.x, run.topLeft.x};
        const double ys[4] = {run.bottomLeft.y, run.bottomRight.y, run.topRight.y, run.topLeft.y};
        std::printf("%s\t%.2f %.2f %.2f %.2f\n", run.text.c_str(), *std::min_element(xs, xs + 4),
                    *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
    }
    return error.empty() ? 0 : 1;
}

}  // namespace

constexpr const char *kUsage =
    "usage: engine_outputs [--dpi N] --page K[-M] [--password P] --out FILE.eps PDF\n"
    "       engine_outputs --page K [--password P] --funnel PDF\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--password", true}, {"--dpi", true}, {"--page", true}, {"--out", true}, {"--funnel"}});
    std::string password, out;
    std::vector<std::string> files;
    int dpi = 72, first = 0, last = 0;
    bool funnel = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--password" && hasValue)
            password = argv[++i];
        else if (arg == "--dpi" && hasValue)
            dpi = std::atoi(argv[++i]);
        else if (arg == "--page" && hasValue)
            ParsePageRange(argv[++i], first, last);
        else if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--funnel")
            funnel = true;
        else
            files.push_back(arg);
    }
    if (files.size() != 1 || first < 1 || dpi < 1 || funnel == !out.empty() || (funnel && last != first)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    pdf::TSmartPDFLink link(files[0], password, true);
    if (!link.OK()) {
        std::fprintf(stderr, "engine_outputs: cannot open %s\n", files[0].c_str());
        return 1;
    }
    if (funnel)
        return printFunnel(link, first);
    int status = 0;
    for (int page = first; page <= std::max(first, last); ++page) {
        std::string name = out;
        if (const std::size_t at = name.find("%d"); at != std::string::npos)
            name.replace(at, 2, std::to_string(page));
        status |= writeEPS(link, dpi, page, name);
    }
    return status;
}
