// render_outputs_bench [--pages N] FILE...
//   The page outputs beside their anchors, process to process (CPU ms, user + system, of finished
//   children), page by page:
//   - EPS: `engine_outputs --page K --out x.eps` against `pdftops -eps -f K -l K`;
//   - text funnel: `engine_outputs --page K --funnel` against `pdftotext -bbox -f K -l K`;
//   - GIF of page 1 of each file rendered once at 200 DPI (1654 x 2339 on A4): our GIF writer on
//     those pixels (CPU ms in this process) against Pillow's save(..., 'GIF') of the same pixels
//     (its own CPU time around the save alone).
//   engine_outputs (the engine without Qt, as pdf_render hands these jobs over) is looked up beside
//   this program.

#include "command_line.h"
#include <sys/resource.h>
#include <unistd.h>

#include "child_cpu.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/images/gif_writer.h"
#include "pdf/picasso/picasso.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::cpuMs;
using bench::shellQuote;

// CPU ms of one command line run to its end; negative when it failed.
double run(const std::string &command) {
    const double before = cpuMs(RUSAGE_CHILDREN);
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        return -1;
    return cpuMs(RUSAGE_CHILDREN) - before;
}

int pageCount(const std::string &file) {
    const std::string command = "pdfinfo " + shellQuote(file) + " 2>/dev/null | sed -n 's/^Pages: *//p'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    int pages = 0;
    if (std::fscanf(pipe, "%d", &pages) != 1)
        pages = 0;
    pclose(pipe);
    return pages;
}

struct Sum {
    double ours = 0, theirs = 0;
    int pages = 0;
    void add(double a, double b) {
        if (a < 0 || b < 0)
            return;
        ours += a;
        theirs += b;
        ++pages;
    }
    void print(const char *name, const char *anchor) const {
        std::printf("%-8s %6d pages  ours %8.1f ms/page  %-24s %8.1f ms/page  ratio %.2f\n", name, pages,
                    pages ? ours / pages : 0, anchor, pages ? theirs / pages : 0, theirs > 0 ? ours / theirs : 0);
    }
};

}  // namespace

constexpr const char *kUsage =
    "usage: render_outputs_bench [--pages N] FILE...\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--pages", true}});
    int maxPages = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pages" && i + 1 < argc)
            maxPages = std::atoi(argv[++i]);
        else
            files.push_back(arg);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: render_outputs_bench [--pages N] FILE...\n");
        return 2;
    }
    const std::string tool = shellQuote((std::filesystem::path(argv[0]).parent_path() / "engine_outputs").string());
    const std::string work = "/tmp/render_outputs_bench_" + std::to_string(getpid());
    std::filesystem::create_directories(work);
    const std::string script = work + "/gif.py";
    // Pillow's own time for the save alone (reading the pixels is not its work), printed in ms.
    if (FILE *f = std::fopen(script.c_str(), "w")) {
        std::fputs("import sys, time\nfrom PIL import Image\nim = Image.open(sys.argv[1]); im.load()\n"
                   "t = time.process_time(); im.save(sys.argv[2], 'GIF'); print((time.process_time() - t) * 1000)\n",
                   f);
        std::fclose(f);
    }
    Sum eps, funnel, gif;
    for (const std::string &file : files) {
        const int pages = std::min(pageCount(file), maxPages);
        const std::string in = shellQuote(file);
        for (int p = 1; p <= pages; ++p) {
            const std::string k = std::to_string(p);
            eps.add(run(tool + " --page " + k + " --out " + work + "/ours.eps " + in),
                    run("pdftops -eps -f " + k + " -l " + k + " " + in + " " + work + "/theirs.eps"));
            funnel.add(run(tool + " --page " + k + " --funnel " + in),
                       run("pdftotext -bbox -f " + k + " -l " + k + " " + in + " " + work + "/theirs.html"));
        }
        if (pages < 1)
            continue;
        pdf::TSmartPDFLink link(file, "", true);
        const pdf::TPDFIndRef *page = link.OK() ? link.Document()->GetPageRef(1) : nullptr;
        if (!page)
            continue;
        std::string error;
        const pdf::TPDFBitmap bitmap =
            link.Document()->RenderPageBitmap(*page, 200, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
        if (bitmap.Empty())
            continue;
        const double start = cpuMs(RUSAGE_SELF);
        pdf::TPDFGIFWriter writer;
        writer.SetBitmap(bitmap);
        std::string bytes;
        writer.SaveToStream(bytes);
        const double ours = cpuMs(RUSAGE_SELF) - start;
        // The same pixels for Pillow, as a PPM file.
        {
            std::ofstream ppm(work + "/page.ppm", std::ios::binary);
            ppm << "P6\n" << bitmap.Width() << " " << bitmap.Height() << "\n255\n";
            std::string row(static_cast<std::size_t>(bitmap.Width()) * 3, '\0');
            for (int y = 0; y < bitmap.Height(); ++y) {
                const std::uint8_t *p = bitmap.Row(y);
                for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
                    row[x * 3] = static_cast<char>(p[2]);
                    row[x * 3 + 1] = static_cast<char>(p[1]);
                    row[x * 3 + 2] = static_cast<char>(p[0]);
                }
                ppm.write(row.data(), static_cast<std::streamsize>(row.size()));
            }
        }
        double pillow = -1;
        if (FILE *pipe = popen(("/usr/bin/python3 " + script + " " + work + "/page.ppm " + work + "/theirs.gif").c_str(), "r")) {
            if (std::fscanf(pipe, "%lf", &pillow) != 1)
                pillow = -1;
            pclose(pipe);
        }
        std::printf("GIF %s: %d x %d\n", file.c_str(), bitmap.Width(), bitmap.Height());
        gif.add(ours, pillow);
    }
    eps.print("EPS", "pdftops -eps");
    funnel.print("funnel", "pdftotext -bbox");
    gif.print("GIF", "Pillow save GIF");
    std::filesystem::remove_all(work);
    return 0;
}
