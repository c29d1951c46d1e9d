// pdf_render [--dpi N] [--pages N] [--password P] FILE...
//   Renders each page (or the first N) of each file to JPEG in memory through the facade and prints
//   ms per page and peak memory, beside `mutool draw -F pnm -o /dev/null` on the same pages (one
//   process per file, so MuPDF pays for rendering, not for compression), with the ratio.
// pdf_render --dpi N --page K[-M] [--password P] --out IMAGE FILE
//   Writes that page's render to IMAGE in the format of its extension (kOutputs below) through
//   RenderPageToStream, so that every output can be compared from outside, and prints the time it took.
//   With a range K-M, one process writes each page to IMAGE with "%d" replaced by its number, as
//   `mutool draw -o x%d.png FILE K-M` does: whole jobs of both compare page for page.
// pdf_render --page K [--password P] --funnel FILE
//   Prints the text funnel's runs of that page, one a line: the text, then its box (left, bottom,
//   right, top in points, y upwards).
// Exits non-zero when a file cannot be opened, and with --out also when the page is missing or its
// render reports an error (what was drawn is still written).

#include "child_cpu.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "pdf/picasso/picasso.h"
#include "platform/stream.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::cpuMs;
using bench::shellQuote;

using Clock = std::chrono::steady_clock;

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The peak memory GNU time wrote for a finished command (kilobytes), in megabytes; 0 without it.
double timedPeakMegabytes(const std::string &file) {
    std::ifstream in(file);
    long kilobytes = 0;
    in >> kilobytes;
    return static_cast<double>(kilobytes) / 1024.0;
}

// The output option of each file extension --out knows.
struct OutputKind {
    const char *extension;
    pdf::TPDFOutputOption option;
};
constexpr OutputKind kOutputs[] = {
    {".png", pdf::ooPNG}, {".jpg", pdf::ooJPEG}, {".jpeg", pdf::ooJPEG}, {".eps", pdf::ooEPS}, {".gif", pdf::ooGIF},
    {".emf", pdf::ooEMF}, {".wmf", pdf::ooWMF}, {".bmp", pdf::ooBMP}, {".tif", pdf::ooTIFF},
};

// The option of the file's extension (any case); JPEG for one not in the table.
pdf::TPDFOutputOption optionOf(const std::string &file) {
    std::string extension = std::filesystem::path(file).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const OutputKind &kind : kOutputs)
        if (extension == kind.extension)
            return kind.option;
    return pdf::ooJPEG;
}

int writeOnePage(pdf::TTarnwell0716 &facade, pdf::TPDFHandle handle, const std::string &file, int dpi, int page,
                 const std::string &out) {
    const pdf::TPDFHandle pageHandle = facade.FindPageByIndex(handle, page);
    if (!pageHandle) {
        std::fprintf(stderr, "pdf_render: %s has no page %d\n", file.c_str(), page);
        return 1;
    }
    platform::TMemoryStream stream;
    const double started = cpuMs(RUSAGE_SELF);
    const int rendered = facade.RenderPageImage(handle, pageHandle, optionOf(out), dpi, stream);
    std::printf("page %d: %.1f ms CPU, %lld bytes\n", page, cpuMs(RUSAGE_SELF) - started,
                static_cast<long long>(stream.Size()));
    // A page drawn only in part is still written (to be compared), but the run counts as failed.
    const std::string error = !rendered ? std::string("not rendered") : facade.LastErrorText();
    if (!error.empty())
        std::fprintf(stderr, "pdf_render: page %d: %s\n", page, error.c_str());
    if (stream.Size() > 0) {
        std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
        stream.Seek(0, platform::TSeekOrigin::soBeginning);
        stream.Read(bytes.data(), stream.Size());
        std::ofstream(out, std::ios::binary) << bytes;
    } else if (error.empty()) {
        std::fprintf(stderr, "pdf_render: page %d: nothing was written\n", page);
        return 1;
    }
    return error.empty() ? 0 : 1;
}

int printFunnel(const std::string &file, const std::string &password, int page) {
    pdf::TSmartPDFLink link(file, password, true);
    const pdf::TPDFIndRef *ref = link.OK() ? link.Document()->GetPageRef(page) : nullptr;
    if (!ref) {
        std::fprintf(stderr, "pdf_render: cannot open %s or find page %d\n", file.c_str(), page);
        return 1;
    }
    pdf::TPDFRenderer renderer;
    pdf::TPDFFunnelTarget target;
    std::string error;
    link.Document()->RenderPage(renderer, target, *ref, error);
    if (!error.empty())
        std::fprintf(stderr, "pdf_render: page %d: %s\n", page, error.c_str());
    for (const pdf::TPDFFunnelRun &run : target.TextFunnel().Runs()) {
        const double xs[4] = {run.bottomLeft.x, run.bottomRight.x, run.topRight.x, run.topLeft.x};
        const double ys[4] = {run.bottomLeft.y, run.bottomRight.y, run.topRight.y, run.topLeft.y};
        std::printf("%s\t%.2f %.2f %.2f %.2f\n", run.text.c_str(), *std::min_element(xs, xs + 4),
                    *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
    }
    return 0;
}

}  // namespace

int writePages(const std::string &file, const std::string &password, int dpi, int first, int last,
               const std::string &out) {
    pdf::TTarnwell0716 facade(pdf::PicassoCanvasFactory());
    const pdf::TPDFHandle handle = facade.OpenFileHandle(file, password);
    if (!handle) {
        std::fprintf(stderr, "pdf_render: cannot open %s\n", file.c_str());
        return 1;
    }
    int status = 0;
    for (int page = first; page <= last; ++page) {
        std::string name = out;
        if (const std::size_t at = name.find("%d"); at != std::string::npos)
            name.replace(at, 2, std::to_string(page));
        status |= writeOnePage(facade, handle, file, dpi, page, name);
    }
    return status;
}

int main(int argc, char **argv) {
    std::string password, out;
    int dpi = 72, maxPages = 0, onePage = 0, lastPage = 0;
    bool funnel = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--password" && hasValue)
            password = argv[++i];
        else if (arg == "--dpi" && hasValue)
            dpi = std::atoi(argv[++i]);
        else if (arg == "--pages" && hasValue)
            maxPages = std::atoi(argv[++i]);
        else if (arg == "--page" && hasValue) {
            const std::string range = argv[++i];
            onePage = std::atoi(range.c_str());
            const std::size_t dash = range.find('-');
            lastPage = dash == std::string::npos ? onePage : std::atoi(range.c_str() + dash + 1);
        }
        else if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--funnel")
            funnel = true;
        else
            files.push_back(arg);
    }
    if (files.empty() || ((!out.empty() || funnel) && (files.size() != 1 || onePage < 1))) {
        std::fprintf(stderr, "usage: pdf_render [--dpi N] [--pages N] [--password P] FILE...\n"
                             "       pdf_render --dpi N --page K[-M] [--password P] --out IMAGE FILE\n"
                             "       pdf_render --page K [--password P] --funnel FILE\n");
        return 2;
    }
    if (funnel)
        return printFunnel(files[0], password, onePage);
    if (!out.empty())
        return writePages(files[0], password, dpi, onePage, std::max(onePage, lastPage), out);

    const bool haveMutool = std::system("command -v mutool >/dev/null 2>&1") == 0;
    // GNU time measures mutool's own peak memory (a child's rusage would count this process's).
    const bool haveTime = std::system("test -x /usr/bin/time") == 0;
    const std::string peakFile = "/tmp/pdf_render_bench_" + std::to_string(getpid()) + ".peak";
    double theirsPeak = 0;
    int status = 0;
    double oursTotal = 0, theirsTotal = 0, oursWallTotal = 0, theirsWallTotal = 0;
    int pagesTotal = 0;
    std::printf("CPU ms per page (user + system); the ratio is ours / mutool's; peak memory of this process and of\n"
                "the largest mutool run so far (0 without /usr/bin/time)\n");
    std::printf("%-44s %6s %10s %10s %7s %6s %9s %9s\n", "file", "pages", "ours ms/p", "mutool", "ratio", "errors", "peak MB",
                "mutool MB");
    for (const auto &file : files) {
        int pages = 0, errors = 0;
        const auto start = Clock::now();
        const double cpuStart = cpuMs(RUSAGE_SELF);
        {
            pdf::TTarnwell0716 facade(pdf::PicassoCanvasFactory());
            const pdf::TPDFHandle handle = facade.OpenFileHandle(file, password);
            if (!handle) {
                std::fprintf(stderr, "pdf_render: cannot open %s\n", file.c_str());
                status = 1;
                continue;
            }
            pages = facade.GetPageCount(handle);
            if (maxPages > 0)
                pages = std::min(pages, maxPages);
            for (int p = 1; p <= pages; ++p) {
                platform::TMemoryStream stream;
                facade.RenderPageImage(handle, facade.FindPageByIndex(handle, p), pdf::ooJPEG, dpi, stream);
                errors += facade.LastErrorText().empty() ? 0 : 1;
            }
        }
        const double ours = cpuMs(RUSAGE_SELF) - cpuStart;
        const double oursWall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        double theirs = 0, theirsWall = 0;
        if (haveMutool && pages > 0) {
            const std::string command = (haveTime ? "/usr/bin/time -f %M -o " + shellQuote(peakFile) + " " : std::string()) +
                                        "mutool draw -q -F pnm -o /dev/null -r " + std::to_string(dpi) +
                                        (password.empty() ? "" : " -p " + shellQuote(password)) + " " + shellQuote(file) +
                                        " 1-" + std::to_string(pages) + " >/dev/null 2>&1";
            const auto t0 = Clock::now();
            const double children = cpuMs(RUSAGE_CHILDREN);
            if (std::system(command.c_str()) == 0) {
                theirs = cpuMs(RUSAGE_CHILDREN) - children;
                theirsWall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (haveTime)
                    theirsPeak = std::max(theirsPeak, timedPeakMegabytes(peakFile));
            }
        }
        oursTotal += ours;
        theirsTotal += theirs;
        oursWallTotal += oursWall;
        theirsWallTotal += theirsWall;
        pagesTotal += pages;
        const double perPage = pages ? ours / pages : 0;
        std::printf("%-44.44s %6d %10.2f %10.2f %7.2f %6d %9.1f %9.1f\n", file.c_str(), pages, perPage,
                    pages ? theirs / pages : 0, theirs > 0 ? ours / theirs : 0, errors, peakMegabytes(), theirsPeak);
    }
    if (pagesTotal > 0) {
        std::printf("%-44s %6d %10.2f %10.2f %7.2f %6s %9.1f %9.1f\n", "total", pagesTotal, oursTotal / pagesTotal,
                    theirsTotal / pagesTotal, theirsTotal > 0 ? oursTotal / theirsTotal : 0, "", peakMegabytes(), theirsPeak);
        std::printf("%-44s %6s %10.2f %10.2f %7.2f   (wall ms per page)\n", "total wall", "", oursWallTotal / pagesTotal,
                    theirsWallTotal / pagesTotal, theirsWallTotal > 0 ? oursWallTotal / theirsWallTotal : 0);
    }
    std::remove(peakFile.c_str());
    return status;
}
