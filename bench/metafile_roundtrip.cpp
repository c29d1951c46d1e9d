// Plays an enhanced metafile into a written PDF page and times it beside emf2svg-conv on the
// same file.
//   metafile_roundtrip --emf IN.emf --out OUT.pdf [--runs N]
// The page takes the picture's frame as its size. Rendering a PDF page to our EMF first
// (--page K FILE.pdf) waits for the renderer's metafile target. Exits non-zero on failure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/metafile/emf_reader.h"
#include "platform/stream.h"
#include "scan/pdfwriter/emw_parser.h"
#include "scan/pdfwriter/pdf_page.h"
#include "scan/pdfwriter/pdf_writer_document.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Plays the metafile into a one-page document; the bytes of the written file.
std::string playToPdf(const std::vector<std::uint8_t> &emf, int &skipped)
{
    using namespace pdfwriter;
    const platform::metafile::TEmfReader reader(emf);
    const auto &h = reader.Header();
    platform::TMemoryStream stream;
    TPDFWriterDocument doc;
    doc.OutputStream = &stream;
    doc.Resolution = 96;
    doc.BeginDoc();
    TPDFPage &page = *doc.CurrentPage();
    // The frame is in hundredths of a millimetre.
    page.DevSetWidth(std::max(1, static_cast<int>((h.frameRight - h.frameLeft) / 2540.0 * 96)));
    page.DevSetHeight(std::max(1, static_cast<int>((h.frameBottom - h.frameTop) / 2540.0 * 96)));
    TEMWParser player(page);
    player.LoadMetafile(emf);
    skipped = player.Execute();
    doc.EndDoc();
    return stream.Bytes();
}

}  // namespace

int main(int argc, char **argv)
{
    std::string in, out = "metafile_roundtrip.pdf";
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--emf") in = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
        else if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--page") {
            std::cerr << "rendering a PDF page to EMF needs the renderer's metafile target, not built yet\n";
            return 2;
        }
    }
    if (in.empty()) {
        std::cerr << "usage: metafile_roundtrip --emf IN.emf --out OUT.pdf [--runs N]\n";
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
            pdf = playToPdf(emf, skipped);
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
