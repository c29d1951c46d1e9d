// Plays an enhanced metafile into a written PDF page and times it beside emf2svg-conv on the
// same file.
//   metafile_roundtrip --emf IN.emf --out OUT.pdf [--runs N]
//   metafile_roundtrip --page K [--dpi N] --out OUT.pdf [--runs N] FILE.pdf
// The second form first renders page K of FILE.pdf to our EMF at N DPI (600 by default; the
// EMF is written beside OUT.pdf as OUT.pdf.emf) and times that beside the bitmap target of the
// same page at 72 DPI and the EMF target at 72 DPI. The page takes the picture's frame as its
// size. Exits non-zero on failure.
#include "command_line.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pdf/document/tarnwell0716.h"
#include "pdf/picasso/picasso.h"
#include "platform/stream.h"
#include "pdf/writer/emw_parser.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Renders the page through the facade in the output option; the stream's bytes and the best time.
std::string renderPage(pdf::TTarnwell0716 &facade, pdf::TPDFHandle file, int page, int option, int dpi, int runs,
                       double &best)
{
    best = 1e9;
    std::string bytes;
    for (int r = 0; r < runs; ++r) {
        platform::TMemoryStream stream;
        const auto t = Clock::now();
        facade.RenderPageImage(file, facade.FindPageByIndex(file, page), option, dpi, stream);
        best = std::min(best, since(t));
        bytes = stream.Bytes();
    }
    if (!facade.LastErrorText().empty()) std::fprintf(stderr, "page %d: %s\n", page, facade.LastErrorText().c_str());
    return bytes;
}

// Renders the page to EMF into emfPath, with the timings beside the bitmap target; false on failure.
bool pageToEmf(const std::string &pdfPath, int page, int dpi, int runs, const std::string &emfPath)
{
    pdf::TTarnwell0716 facade(pdf::PicassoCanvasFactory());
    const pdf::TPDFHandle file = facade.OpenFileHandle(pdfPath);
    if (!file) {
        std::cerr << "cannot open " << pdfPath << "\n";
        return false;
    }
    double emfTime = 0, emf72 = 0, bitmap72 = 0;
    const std::string emf = renderPage(facade, file, page, pdf::ooEMF, dpi, runs, emfTime);
    if (emf.empty()) return false;
    renderPage(facade, file, page, pdf::ooEMF, 72, runs, emf72);
    renderPage(facade, file, page, pdf::ooBMP, 72, runs, bitmap72);
    std::ofstream(emfPath, std::ios::binary) << emf;
    std::printf("render page %d -> EMF at %d DPI: %.4f s (best of %d), %zu bytes\n", page, dpi, emfTime, runs,
                emf.size());
    std::printf("EMF target at 72 DPI: %.4f s, bitmap target at 72 DPI: %.4f s, ratio %.2f\n", emf72, bitmap72,
                emf72 / bitmap72);
    return true;
}

}  // namespace

constexpr const char *kUsage =
    "usage: metafile_roundtrip --emf IN.emf --out OUT.pdf [--runs N]\n"
    "       metafile_roundtrip --page K [--dpi N] --out OUT.pdf [--runs N] FILE.pdf\n";

int main(int argc, char **argv)
{
    bench::CheckCommandLine(argc, argv, kUsage, {{"--emf", true}, {"--out", true}, {"--runs", true}, {"--page", true}, {"--dpi", true}}, 1);
    std::string in, out = "metafile_roundtrip.pdf", pdfPath;
    int runs = 5, page = 0, dpi = 600;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--emf" && value) in = argv[++i];
        else if (a == "--out" && value) out = argv[++i];
        else if (a == "--runs" && value) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--page" && value) page = std::atoi(argv[++i]);
        else if (a == "--dpi" && value) dpi = std::atoi(argv[++i]);
        else pdfPath = a;
    }
    if (page > 0 && !pdfPath.empty() && in.empty()) {
        in = out + ".emf";
        if (!pageToEmf(pdfPath, page, dpi, runs, in)) return 1;
    }
    if (in.empty() || dpi < 1) {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream file(in, std::ios::binary);
    const std::vector<std::uint8_t> emf((std::istreambuf_iterator<char>(file)), {});
    try {
        double best = 1e9;
        std::string pdf;
        int skipped = 0;
        for (int r = 0; r < runs; ++r) {
            const auto t = Clock::now();
            pdf = pdfwriter::MetafileToPdf(emf, skipped);
            best = std::min(best, since(t));
        }
        std::ofstream(out, std::ios::binary) << pdf;
        std::printf("play EMF -> PDF: %.4f s (best of %d), %zu bytes, %d records skipped\n", best, runs, pdf.size(),
                    skipped);
        double anchor = 1e9;
        for (int r = 0; r < runs; ++r) {
            const auto t = Clock::now();
            const std::string cmd = "emf2svg-conv -i '" + in + "' -o /tmp/metafile_roundtrip_anchor.svg >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) {
                anchor = -1;
                break;
            }
            anchor = std::min(anchor, since(t));
        }
        if (anchor > 0) std::printf("emf2svg-conv:    %.4f s (best of %d), ratio %.2f\n", anchor, runs, best / anchor);
        else std::printf("emf2svg-conv:    not run\n");
    } catch (const std::exception &e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
