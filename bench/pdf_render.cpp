// pdf_render [--dpi N] [--pages N] [--format png|jpg|null] [--repeat R] [--password P] FILE...
//   Compares whole processes with the same output: for each file a 1-page and an N-page job
//   (N: the file's pages, at most --pages, default 6), each run R times (default 3) interleaved
//   with the same jobs of `mutool draw` and `pdftoppm` (the tools' order turns each run). This
//   program writes with --out below; mutool with -o in the same format; pdftoppm -png or -jpeg.
//   "null" renders without writing (mutool writes PNM to /dev/null, its cheapest; pdftoppm is left
//   out). Each job is one process measured by wait4 (no wrapper program inside it). First a blank
//   A4 page made here, as a 1-page job: start-up's CPU and memory. Then per file the N-page job's
//   CPU, wall time and peak memory and the marginal CPU per page ((N-page job less 1-page job) /
//   (N - 1)) with the ratios ours / theirs, then their median, p90 and pooled ratios (the 1-page
//   job's CPU ratio too: what a one-page request costs), and the machine's load before and after.
// pdf_render --dpi N --page K[-M] [--password P] [--band-bytes B] --out IMAGE FILE
//   Writes that page's render to IMAGE in the format of its extension (kOutputs below) through
//   RenderPageToStream, so that every output can be compared from outside, and prints the time it took.
//   With a range K-M, one process writes each page to IMAGE with "%d" replaced by its number, as
//   `mutool draw -o x%d.png FILE K-M` does: whole jobs of both compare page for page. The extension
//   ".null" renders each page on a bitmap and writes nothing. With --band-bytes B the pages go
//   through the document with B as its band size (pages whose bitmap passes B bytes are drawn in
//   bands): a large B draws every page whole, to compare memory and time with and without bands.
// pdf_render --page K [--password P] --funnel FILE
//   Prints the text funnel's runs of that page, one a line: the text, then its box (left, bottom,
//   right, top in points, y upwards).
//   This and --out with ".eps" are done by engine_outputs, which this program runs in its place;
//   measure that program itself, which starts without Qt.
// Exits non-zero when a file cannot be opened, and with --out also when the page is missing or its
// render reports an error (what was drawn is still written).

#include "command_line.h"
#include "child_cpu.h"
#include "page_range.h"
#include "whole_process.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/output_option.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/picasso/picasso.h"
#include "pdf/picasso/serial_painting.h"
#include "platform/file_stream.h"
#include "platform/large_block.h"
#include "platform/stream.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::cpuMs;
using bench::shellQuote;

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

// The jobs that need no canvas run in engine_outputs beside this program, which links the engine
// alone: this process has loaded Qt's GUI libraries before main, so it hands over at once.
int handOver(char **argv) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string program = (std::filesystem::path(self).parent_path() / "engine_outputs").string();
    argv[0] = const_cast<char *>(program.c_str());
    execv(program.c_str(), argv);
    std::fprintf(stderr, "pdf_render: cannot run %s\n", program.c_str());
    return 2;
}

}  // namespace

// Renders the pages on a bitmap each, as the image outputs do, and writes nothing.
int renderPages(const std::string &file, const std::string &password, int dpi, int first, int last) {
    pdf::TSmartPDFLink link(file, password, true);
    if (!link.OK()) {
        std::fprintf(stderr, "pdf_render: cannot open %s\n", file.c_str());
        return 1;
    }
    int status = 0;
    for (int page = first; page <= last; ++page) {
        const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(page);
        if (!ref) {
            std::fprintf(stderr, "pdf_render: %s has no page %d\n", file.c_str(), page);
            return 1;
        }
        std::string error;
        const pdf::TPDFBitmap bitmap =
            link.Document()->RenderPageBitmap(*ref, dpi, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
        if (bitmap.Empty() || !error.empty()) {
            std::fprintf(stderr, "pdf_render: page %d: %s\n", page, error.c_str());
            status = 1;
        }
    }
    return status;
}

// The page's file through the document with its band size set; 0 when written.
int writeThroughDocument(pdf::TSmartPDFDocument &document, const std::string &file, int dpi, int page,
                         const std::string &out) {
    const pdf::TPDFIndRef *ref = document.GetPageRef(page);
    if (!ref) {
        std::fprintf(stderr, "pdf_render: %s has no page %d\n", file.c_str(), page);
        return 1;
    }
    platform::TFileStream stream(out, platform::fmCreate);
    std::string error;
    const double started = cpuMs(RUSAGE_SELF);
    document.RenderPageToStream(*ref, optionOf(out), dpi, pdf::TTarnwell0716::kJPEGQuality, pdf::TGDIPlusSettings{},
                                pdf::PicassoCanvasFactory(), stream, error);
    std::printf("page %d: %.1f ms CPU, %lld bytes\n", page, cpuMs(RUSAGE_SELF) - started,
                static_cast<long long>(stream.Size()));
    if (!error.empty())
        std::fprintf(stderr, "pdf_render: page %d: %s\n", page, error.c_str());
    return error.empty() ? 0 : 1;
}

int writePages(const std::string &file, const std::string &password, int dpi, int first, int last,
               const std::string &out, long long bandBytes) {
    if (std::filesystem::path(out).extension() == ".null")
        return renderPages(file, password, dpi, first, last);
    const auto name = [&out](int page) {
        std::string name = out;
        if (const std::size_t at = name.find("%d"); at != std::string::npos)
            name.replace(at, 2, std::to_string(page));
        return name;
    };
    if (bandBytes > 0) {
        pdf::TSmartPDFLink link(file, password, true);
        if (!link.OK()) {
            std::fprintf(stderr, "pdf_render: cannot open %s\n", file.c_str());
            return 1;
        }
        link.Document()->BandBytes = bandBytes;
        int status = 0;
        for (int page = first; page <= last; ++page)
            status |= writeThroughDocument(*link.Document(), file, dpi, page, name(page));
        return status;
    }
    pdf::TTarnwell0716 facade(pdf::PicassoCanvasFactory());
    const pdf::TPDFHandle handle = facade.OpenFileHandle(file, password);
    if (!handle) {
        std::fprintf(stderr, "pdf_render: cannot open %s\n", file.c_str());
        return 1;
    }
    int status = 0;
    for (int page = first; page <= last; ++page)
        status |= writeOnePage(facade, handle, file, dpi, page, name(page));
    return status;
}

// One tool's jobs on one file: the 1-page and the N-page run's median costs.
struct ToolJobs {
    std::vector<bench::ProcessCost> one, all;
    bench::ProcessCost One() const { return bench::medianCost(one); }
    bench::ProcessCost All() const { return bench::medianCost(all); }
};

struct Tool {
    const char *name;
    // The command of a job over pages 1..last writing into folder; empty: the tool cannot.
    std::string (*command)(const std::string &self, const std::string &file, const std::string &password, int dpi,
                           int last, const std::string &format, const std::string &folder);
};

std::string oursCommand(const std::string &self, const std::string &file, const std::string &password, int dpi,
                        int last, const std::string &format, const std::string &folder) {
    return shellQuote(self) + " --dpi " + std::to_string(dpi) + " --page 1-" + std::to_string(last) +
           (password.empty() ? "" : " --password " + shellQuote(password)) + " --out " +
           shellQuote(folder + "/o%d." + format) + " " + shellQuote(file);
}

std::string mutoolCommand(const std::string &, const std::string &file, const std::string &password, int dpi, int last,
                          const std::string &format, const std::string &folder) {
    const std::string out = format == "null" ? "-F pnm -o /dev/null" : "-o " + shellQuote(folder + "/m%d." + format);
    return "mutool draw -q -r " + std::to_string(dpi) + " " + out +
           (password.empty() ? "" : " -p " + shellQuote(password)) + " " + shellQuote(file) + " 1-" +
           std::to_string(last);
}

std::string popplerCommand(const std::string &, const std::string &file, const std::string &password, int dpi,
                           int last, const std::string &format, const std::string &folder) {
    if (format == "null")
        return {};
    return "pdftoppm -r " + std::to_string(dpi) + (format == "png" ? " -png" : " -jpeg") + " -f 1 -l " +
           std::to_string(last) + (password.empty() ? "" : " -upw " + shellQuote(password)) + " " + shellQuote(file) +
           " " + shellQuote(folder + "/p");
}

constexpr Tool kTools[] = {{"ours", oursCommand}, {"mutool", mutoolCommand}, {"pdftoppm", popplerCommand}};

// A PDF of one blank A4 page: what a job costs beyond drawing.
std::string blankPagePDF() {
    const char *objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>"};
    std::string pdf = "%PDF-1.4\n";
    std::string xref = "xref\n0 4\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
        xref += entry;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t start = pdf.size();
    return pdf + xref + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

// The ratio a / b, 0 when b is not positive.
double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// The file's page count, read in a child process. Read here, the file's objects would stay in this
// process's heap, and every job forked after it would start from that memory: a child's peak
// (ru_maxrss) counts what the fork copied, so small jobs would all show this process's size.
int pageCountApart(const std::string &file, const std::string &password) {
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        pdf::TTarnwell0716 facade(pdf::PicassoCanvasFactory());
        const pdf::TPDFHandle handle = facade.OpenFileHandle(file, password);
        const int pages = handle ? facade.GetPageCount(handle) : 0;
        const bool written = write(fds[1], &pages, sizeof pages) == static_cast<ssize_t>(sizeof pages);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    int pages = 0;
    if (child < 0 || read(fds[0], &pages, sizeof pages) != static_cast<ssize_t>(sizeof pages))
        pages = 0;
    close(fds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return pages;
}

int compareWholeProcesses(const std::vector<std::string> &files, const std::string &password, int dpi, int maxPages,
                          const std::string &format, int repeat) {
    if (format != "png" && format != "jpg" && format != "null") {
        std::fprintf(stderr, "pdf_render: --format is png, jpg or null\n");
        return 2;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("pdf_render_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    constexpr std::size_t kToolCount = std::size(kTools);
    bool present[kToolCount];
    for (std::size_t t = 0; t < kToolCount; ++t) {
        const std::string probe = kTools[t].command(self, "x", "", dpi, 1, format, folder);
        const std::string program = probe.substr(0, probe.find(' '));
        present[t] = !probe.empty() &&
                     (t == 0 || std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0);
    }
    std::printf("Whole processes writing %s at %d DPI, median of %d interleaved runs. CPU = user + system.\n"
                "job: the N-page job; marginal: (N-page job - 1-page job) / (N - 1); ratios are ours / theirs.\n"
                "load before: %s\n",
                format.c_str(), dpi, repeat, bench::machineLoad().c_str());
    const std::string blank = folder + "/blank.pdf";
    std::ofstream(blank, std::ios::binary) << blankPagePDF();
    {
        ToolJobs jobs[kToolCount];
        for (int r = 0; r < repeat; ++r)
            for (std::size_t i = 0; i < kToolCount; ++i)
                if (const std::size_t t = (i + r) % kToolCount; present[t])
                    jobs[t].one.push_back(bench::runMeasured(kTools[t].command(self, blank, "", dpi, 1, format, folder)));
        const bench::ProcessCost ours = jobs[0].One();
        for (std::size_t t = 0; t < kToolCount; ++t)
            if (present[t]) {
                const bench::ProcessCost cost = jobs[t].One();
                std::printf("blank page, %-9s CPU %7.1f ms  peak %6.1f MB  ours / it: CPU %.2f  peak %.2f%s\n",
                            kTools[t].name, cost.cpuMs, cost.peakMB, ratio(ours.cpuMs, cost.cpuMs),
                            ratio(ours.peakMB, cost.peakMB), cost.ok ? "" : "  failed");
            }
    }
    std::printf("%-36s %3s %-9s %9s %9s %9s %9s %8s %8s\n", "file", "N", "tool", "job CPU", "job wall", "marg CPU",
                "peak MB", "job x", "marg x");
    // Per other tool: the per-file ratios of job CPU, job wall, 1-page job CPU and marginal CPU, and
    // pooled sums.
    struct Summary {
        std::vector<double> job, wall, onePage, marginal, peak;
        double oursJob = 0, theirsJob = 0, oursMarginal = 0, theirsMarginal = 0, oursPeak = 0, theirsPeak = 0;
    } summary[kToolCount];
    int status = 0;
    for (const std::string &file : files) {
        const int pages = pageCountApart(file, password);
        if (pages < 1) {
            std::fprintf(stderr, "pdf_render: cannot open %s\n", file.c_str());
            status = 1;
            continue;
        }
        const int last = std::min(pages, maxPages);
        ToolJobs jobs[kToolCount];
        for (int r = 0; r < repeat; ++r)
            for (const int n : {1, last})
                for (std::size_t i = 0; i < kToolCount; ++i)
                    if (const std::size_t t = (i + r) % kToolCount; present[t] && (n == 1 || last > 1))
                        (n == 1 ? jobs[t].one : jobs[t].all)
                            .push_back(bench::runMeasured(kTools[t].command(self, file, password, dpi, n, format, folder)));
        const bench::ProcessCost ours = last > 1 ? jobs[0].All() : jobs[0].One();
        const double oursMarginal = last > 1 ? (jobs[0].All().cpuMs - jobs[0].One().cpuMs) / (last - 1) : 0;
        for (std::size_t t = 0; t < kToolCount; ++t) {
            if (!present[t])
                continue;
            const bench::ProcessCost job = last > 1 ? jobs[t].All() : jobs[t].One();
            const double marginal = last > 1 ? (jobs[t].All().cpuMs - jobs[t].One().cpuMs) / (last - 1) : 0;
            std::printf("%-36.36s %3d %-9s %9.1f %9.1f %9.1f %9.1f", t == 0 ? file.c_str() : "", last, kTools[t].name,
                        job.cpuMs, job.wallMs, marginal, job.peakMB);
            if (!job.ok)
                status = 1;
            if (t == 0) {
                std::printf("%s\n", job.ok ? "" : "  failed");
                continue;
            }
            std::printf(" %8.2f %8.2f%s\n", ratio(ours.cpuMs, job.cpuMs), ratio(oursMarginal, marginal),
                        job.ok ? "" : "  failed");
            Summary &s = summary[t];
            s.job.push_back(ratio(ours.cpuMs, job.cpuMs));
            s.wall.push_back(ratio(ours.wallMs, job.wallMs));
            s.onePage.push_back(ratio(jobs[0].One().cpuMs, jobs[t].One().cpuMs));
            s.peak.push_back(ratio(ours.peakMB, job.peakMB));
            if (last > 1 && marginal > 0)
                s.marginal.push_back(ratio(oursMarginal, marginal));
            s.oursJob += ours.cpuMs;
            s.theirsJob += job.cpuMs;
            s.oursMarginal += std::max(0.0, oursMarginal);
            s.theirsMarginal += std::max(0.0, marginal);
            s.oursPeak = std::max(s.oursPeak, ours.peakMB);
            s.theirsPeak = std::max(s.theirsPeak, job.peakMB);
        }
    }
    for (std::size_t t = 1; t < kToolCount; ++t) {
        const Summary &s = summary[t];
        if (s.job.empty())
            continue;
        std::printf("ours / %s over %zu files: job CPU median %.2f p90 %.2f pooled %.2f; job wall median %.2f "
                    "p90 %.2f; 1-page job CPU median %.2f p90 %.2f largest %.2f; marginal CPU per page median %.2f p90 %.2f "
                    "pooled %.2f; peak memory median %.2f p90 %.2f, largest %.0f / %.0f MB\n",
                    kTools[t].name, s.job.size(), bench::median(s.job), bench::p90(s.job), ratio(s.oursJob, s.theirsJob),
                    bench::median(s.wall), bench::p90(s.wall), bench::median(s.onePage), bench::p90(s.onePage),
                    *std::max_element(s.onePage.begin(), s.onePage.end()),
                    bench::median(s.marginal), bench::p90(s.marginal),
                    ratio(s.oursMarginal, s.theirsMarginal), bench::median(s.peak), bench::p90(s.peak), s.oursPeak,
                    s.theirsPeak);
    }
    std::printf("load after: %s\n", bench::machineLoad().c_str());
    std::filesystem::remove_all(folder);
    return status;
}

constexpr const char *kUsage =
    "usage: pdf_render [--dpi N] [--pages N] [--format png|jpg|null] [--repeat R] [--password P] FILE...\n"
    "       pdf_render --dpi N --page K[-M] [--password P] [--band-bytes B] --out IMAGE FILE\n"
    "       pdf_render --page K [--password P] --funnel FILE\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--password", true}, {"--dpi", true}, {"--pages", true}, {"--page", true}, {"--out", true}, {"--format", true}, {"--repeat", true}, {"--band-bytes", true}, {"--funnel"}});
    // As Pelmora does: page-sized blocks go back to the system when freed.
    platform::ReturnLargeBlocksOnFree();
    std::string password, out;
    int dpi = 72, maxPages = 0, onePage = 0, lastPage = 0;
    bool funnel = false;
    std::string format = "png";
    int repeat = 3;
    long long bandBytes = 0;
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
        else if (arg == "--page" && hasValue)
            ParsePageRange(argv[++i], onePage, lastPage);
        else if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--format" && hasValue)
            format = argv[++i];
        else if (arg == "--repeat" && hasValue)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--band-bytes" && hasValue)
            bandBytes = std::atoll(argv[++i]);
        else if (arg == "--funnel")
            funnel = true;
        else
            files.push_back(arg);
    }
    if (files.empty() || ((!out.empty() || funnel) && (files.size() != 1 || onePage < 1))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (funnel || optionOf(out) == pdf::ooEPS)
        return handOver(argv);
    if (!out.empty()) {
        int status = 1;
        pdf::RunWithSerialPainting([&] {
            status = writePages(files[0], password, dpi, onePage, std::max(onePage, lastPage), out, bandBytes);
        });
        return status;
    }

    return compareWholeProcesses(files, password, dpi, maxPages > 0 ? maxPages : 6, format, repeat);
}
