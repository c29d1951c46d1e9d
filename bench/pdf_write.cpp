// The PDF writer on a bench document: A4 image pages from JPEG or PNM files (JPEG as it is, PNM
// as Flate RGB), 1-bit pages through Group 4, and a page of shapes, written to --out FILE,
// optionally encrypted. Beside its times: libtiff's Group 4 on the same bits (in process).
//   pdf_write [--out FILE] [--pages N] [--dpi 200|300] [--encrypt 40|128 --user P --owner P --permissions N] [FILES...]
// Without files it makes N (20) A4 RGB pages of a scan-like picture. A PNM file may hold several
// pictures one after another. Exits non-zero when the writer fails.
//   pdf_write --pages-only [--dpi D] --out FILE FILES...
// writes only the pictures, one page each of the picture's size at D dpi (72: a pixel a point), in the form the scan road hands them to the writer
// (P4 one bit a pixel, P5 eight, P6 true colour) and the kind the metafile player chooses (Group 4
// for one bit, else Flate): the whole process that stands beside tiff2pdf
// (scripts/bench-writer-images.py compares page by page).
//   pdf_write --versus-tiff2pdf [--repeat R] [--pages N] [--dpi D] [FILES...]
// runs that process and `tiff2pdf -z` on the same pixels (PNM for ours, uncompressed TIFF for
// tiff2pdf), interleaved R times, and prints both sides: CPU, wall, peak RSS, size; median and p90.
#include "command_line.h"
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/images/jpeg_image.h"
#include "whole_process.h"
#include "platform/dib.h"
#include "pdf/writer/ccitt_encoder.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A4 in pixels at the scan's resolution (1654 x 2339 at 200 dpi).
int a4Pixels(double inches, int dpi) { return static_cast<int>(inches * dpi + 0.5); }

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A scan-like page: paper tone with sensor noise, lines of glyph-like strokes with soft edges, and
// a photo block of smooth colour fields with fine texture. Sizes follow the resolution.
platform::Dib syntheticPage(int seed, int dpi)
{
    const int w = a4Pixels(8.27, dpi), h = a4Pixels(11.69, dpi);
    const double scale = dpi / 200.0;
    const int lineHeight = static_cast<int>(40 * scale), glyphHeight = static_cast<int>(24 * scale);
    const int cell = static_cast<int>(12 * scale), stem = std::max(2, static_cast<int>(3 * scale));
    const int margin = static_cast<int>(150 * scale);
    const int photoTop = h * 62 / 100, photoBottom = h * 92 / 100, photoLeft = w * 15 / 100, photoRight = w * 85 / 100;
    std::vector<double> waveX(static_cast<std::size_t>(w)), waveY(static_cast<std::size_t>(h));
    for (int x = 0; x < w; ++x) waveX[x] = std::sin(x / (61.0 * scale) + seed);
    for (int y = 0; y < h; ++y) waveY[y] = std::sin(y / (47.0 * scale) - seed);
    platform::Dib dib;
    dib.NewImage(w, h, platform::dfTrueColor);
    std::uint32_t noise = 1234u + static_cast<std::uint32_t>(seed);
    const auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    // Sensor grain, apart for each channel, from the generator's top bits (its low ones
    // repeat with short periods, which deflate would find).
    const auto grain = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<int>(noise >> 29) + static_cast<int>((noise >> 26) & 7) - 7;
    };
    for (int y = 0; y < h; ++y) {
        std::uint8_t *row = dib.ScanLine(y);
        const int line = y / lineHeight, cy = y % lineHeight;
        const bool textRow = cy < glyphHeight && y > margin && y < photoTop - lineHeight;
        for (int x = 0; x < w; ++x) {
            int r = 236 + grain(), g = 232 + grain(), b = 222 + grain();
            if (textRow && x > margin && x < w - margin) {
                const int c = x / cell, cx = x % cell;
                const std::uint32_t code = static_cast<std::uint32_t>(c * 2654435761u) ^ static_cast<std::uint32_t>(line * 40503 + seed);
                const bool space = (code >> 7) % 6 == 0;
                const bool stemHit = (code & 1) ? cx < stem : (cx >= cell - 2 * stem && cx < cell - stem);
                const bool barHit = ((code >> 1) & 1) && cy >= glyphHeight / 2 && cy < glyphHeight / 2 + stem;
                const bool bowlHit = ((code >> 2) & 1) && (cy < stem || cy >= glyphHeight - stem) && cx < cell - stem;
                if (!space && (stemHit || barHit || bowlHit)) {
                    // Ink darkest inside the stroke, lighter at its first and last column.
                    const int edge = (cx == 0 || cx == cell - stem - 1) ? 90 : 30;
                    r = edge + grain(), g = edge + grain(), b = edge + 5 + grain();
                }
            }
            if (y >= photoTop && y < photoBottom && x >= photoLeft && x < photoRight) {
                const double field = waveX[x] * waveY[y];
                r = static_cast<int>(120 + 70 * field + 40 * waveX[x]) + 2 * grain();
                g = static_cast<int>(110 + 60 * waveY[y] - 30 * field) + 2 * grain();
                b = static_cast<int>(90 + 50 * field * waveY[y]) + 2 * grain();
            }
            row[3 * x] = clamp(b), row[3 * x + 1] = clamp(g), row[3 * x + 2] = clamp(r);
        }
    }
    return dib;
}

// The next picture of a binary PNM stream: P6 colour as true colour, P5 gray as true colour or
// (onePerPixel) as an 8-bit grey bitmap, P4 as one bit a pixel (1 white); false at the end or on a
// bad picture (bad set then).
bool readPnm(std::istream &in, platform::Dib &dib, bool &bad, bool onePerPixel = false)
{
    std::string magic;
    bad = false;
    if (!(in >> magic)) return false;
    int w = 0, h = 0, max = 255;
    in >> w >> h;
    if (magic != "P4") in >> max;
    in.get();
    bad = (magic != "P6" && magic != "P5" && magic != "P4") || w <= 0 || h <= 0 || max != 255;
    if (bad) return false;
    if (magic == "P5" && onePerPixel) {
        // As a grey 8-bit page reaches the writer: its palette is the grey ramp.
        dib.NewImage(w, h, platform::dfGray8);
        for (int y = 0; y < h; ++y) in.read(reinterpret_cast<char *>(dib.ScanLine(y)), w);
        bad = !in;
        return !bad;
    }
    if (magic == "P4") {
        // PBM's 1 is black; the bitmap's palette makes 1 white.
        dib.NewImage(w, h, platform::dfBlackWhite);
        const std::size_t bytes = (static_cast<std::size_t>(w) + 7) / 8;
        for (int y = 0; y < h; ++y) {
            std::uint8_t *dst = dib.ScanLine(y);
            in.read(reinterpret_cast<char *>(dst), static_cast<std::streamsize>(bytes));
            for (std::size_t i = 0; i < bytes; ++i) dst[i] = static_cast<std::uint8_t>(~dst[i]);
        }
        bad = !in;
        return !bad;
    }
    const int channels = magic == "P6" ? 3 : 1;
    dib.NewImage(w, h, platform::dfTrueColor);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * channels);
    for (int y = 0; y < h; ++y) {
        in.read(reinterpret_cast<char *>(row.data()), static_cast<std::streamsize>(row.size()));
        std::uint8_t *dst = dib.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const unsigned char *p = &row[static_cast<std::size_t>(x) * channels];
            dst[3 * x] = p[channels - 1], dst[3 * x + 1] = p[channels == 3 ? 1 : 0], dst[3 * x + 2] = p[0];
        }
    }
    bad = !in;
    return !bad;
}

// Every picture of a PNM file (several may follow one another).
bool loadPnm(const std::string &path, std::vector<platform::Dib> &pages)
{
    std::ifstream in(path, std::ios::binary);
    const std::size_t before = pages.size();
    bool bad = false;
    platform::Dib dib;
    while (readPnm(in, dib, bad)) pages.push_back(std::move(dib));
    return !bad && pages.size() > before;
}

// The pages as one PNM file of P6 pictures, for the writer's own process.
void writePnm(const std::vector<platform::Dib> &pages, const std::string &file)
{
    std::ofstream out(file, std::ios::binary);
    std::vector<char> row;
    for (const platform::Dib &page : pages) {
        out << "P6\n" << page.Width() << ' ' << page.Height() << "\n255\n";
        row.resize(static_cast<std::size_t>(page.Width()) * 3);
        for (int y = 0; y < page.Height(); ++y) {
            const std::uint8_t *src = page.ScanLine(y);
            for (int x = 0; x < page.Width(); ++x)
                row[3 * x] = static_cast<char>(src[3 * x + 2]), row[3 * x + 1] = static_cast<char>(src[3 * x + 1]),
                        row[3 * x + 2] = static_cast<char>(src[3 * x]);
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
}

// The page thresholded at mid-gray into a one-bit bitmap (1 white).
platform::Dib toOneBit(const platform::Dib &page)
{
    platform::Dib bits;
    bits.NewImage(page.Width(), page.Height(), platform::dfBlackWhite);
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint8_t *src = page.ScanLine(y);
        std::uint8_t *dst = bits.ScanLine(y);
        for (int x = 0; x < page.Width(); ++x)
            if (src[3 * x] + src[3 * x + 1] + src[3 * x + 2] > 3 * 128) dst[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return bits;
}

// libtiff's Group 4 of the same bits (0 white, one strip), in a temporary file; seconds.
double libtiffGroup4(const platform::Dib &bits, const std::string &file, std::uintmax_t &size)
{
    const std::size_t bpl = (static_cast<std::size_t>(bits.Width()) + 7) / 8;
    std::vector<std::uint8_t> row(bpl);
    const auto start = Clock::now();
    TIFF *tif = TIFFOpen(file.c_str(), "w");
    if (!tif) return -1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, bits.Width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, bits.Height());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, bits.Height());
    for (int y = 0; y < bits.Height(); ++y) {
        const std::uint8_t *src = bits.ScanLine(y);
        for (std::size_t i = 0; i < bpl; ++i) row[i] = static_cast<std::uint8_t>(~src[i]);
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tif);
    const double seconds = since(start);
    size = std::filesystem::file_size(file);
    return seconds;
}

// The RGB pages as one multi-page TIFF, for tiff2pdf.
bool writeRgbTiff(const std::vector<platform::Dib> &pages, const std::string &file)
{
    TIFF *tif = TIFFOpen(file.c_str(), "w");
    if (!tif) return false;
    std::vector<std::uint8_t> row;
    for (const platform::Dib &page : pages) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.Width());
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.Height());
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
        const float dpi = std::round(static_cast<float>(page.Width()) / 8.27f);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        row.resize(static_cast<std::size_t>(page.Width()) * 3);
        for (int y = 0; y < page.Height(); ++y) {
            const std::uint8_t *src = page.ScanLine(y);
            for (int x = 0; x < page.Width(); ++x)
                row[3 * x] = src[3 * x + 2], row[3 * x + 1] = src[3 * x + 1], row[3 * x + 2] = src[3 * x];
            TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

// The pictures of PNM files alone, one image filling each A4 page, read one at a time as the scan
// road hands them over. Returns the name written (a taken name gets a free "[n]" one).
// Each picture on a page of its own size at dpi (a pixel a point at 72), drawn edge to edge:
// aspect and resolution stay the picture's, as tiff2pdf keeps a TIFF's.
std::string writeImagePages(const std::vector<std::string> &files, const std::string &file, int dpi)
{
    pdfwriter::TPDFWriterDocument doc;
    doc.SetFileName(file);
    doc.Resolution = dpi;
    doc.BeginDoc();
    bool first = true, bad = false;
    platform::Dib page;
    for (const std::string &f : files) {
        std::ifstream in(f, std::ios::binary);
        while (readPnm(in, page, bad, true)) {
            if (!first) doc.NewPage();
            first = false;
            const auto kind = page.BitCount() == 1 ? pdfwriter::icFaxGroup4 : pdfwriter::icFlate;
            pdfwriter::TPDFPage *p = doc.CurrentPage();
            p->DevSetWidth(page.Width());
            p->DevSetHeight(page.Height());
            p->DevShowImage(doc.AddImage(page, kind), 0, 0, page.Width(), page.Height(), 0);
        }
        if (bad) throw std::runtime_error(f + ": not a binary PNM");
    }
    doc.EndDoc();
    return doc.UsedFileName();
}

// Our writer's process and tiff2pdf -z on the same pixels, interleaved; one row per side.
int versusTiff2pdf(const std::vector<platform::Dib> &pages, int repeat, const std::string &self, const std::string &dir)
{
    const bool haveTiff2pdf = std::system("command -v tiff2pdf > /dev/null") == 0;
    const std::string pnm = dir + "/pages.ppm", tiff = dir + "/pages.tif";
    const std::string ours = dir + "/ours.pdf", theirs = dir + "/tiff2pdf.pdf";
    writePnm(pages, pnm);
    if (haveTiff2pdf) writeRgbTiff(pages, tiff);
    struct Side {
        const char *name;
        std::string command, output;
        std::vector<double> cpu, wall, rss;
        std::uintmax_t size = 0;
    };
    std::vector<Side> sides{{"ours", bench::shellQuote(self) + " --pages-only --out " + bench::shellQuote(ours) + " " +
                                         bench::shellQuote(pnm), ours, {}, {}, {}, 0}};
    if (haveTiff2pdf)
        sides.push_back({"tiff2pdf -z", "tiff2pdf -z -o " + bench::shellQuote(theirs) + " " + bench::shellQuote(tiff), theirs,
                         {}, {}, {}, 0});
    else
        std::printf("tiff2pdf is missing: only our side\n");
    for (int r = 0; r < repeat; ++r)
        for (Side &side : sides) {
            std::filesystem::remove(side.output);
            const bench::ProcessCost cost = bench::runMeasured(side.command);
            if (!cost.ok) {
                std::cerr << side.name << " failed: " << side.command << "\n";
                return 1;
            }
            side.cpu.push_back(cost.cpuMs);
            side.wall.push_back(cost.wallMs);
            side.rss.push_back(cost.peakMB);
            side.size = std::filesystem::file_size(side.output);
        }
    std::printf("%zu A4 RGB pages of %dx%d, %d runs each, interleaved; load %s\n", pages.size(), pages.front().Width(),
                pages.front().Height(), repeat, readAll("/proc/loadavg").substr(0, 14).c_str());
    std::printf("%-12s %10s %10s %10s %10s %9s %12s\n", "side", "cpu ms", "cpu p90", "wall ms", "wall p90", "RSS MB",
                "bytes");
    for (const Side &side : sides)
        std::printf("%-12s %10.0f %10.0f %10.0f %10.0f %9.1f %12ju\n", side.name, bench::median(side.cpu),
                    bench::p90(side.cpu), bench::median(side.wall), bench::p90(side.wall), bench::median(side.rss),
                    static_cast<std::uintmax_t>(side.size));
    if (sides.size() == 2)
        std::printf("ours / tiff2pdf: cpu %.2fx, wall %.2fx, RSS %.2fx, size %.3fx\n",
                    bench::median(sides[0].cpu) / bench::median(sides[1].cpu),
                    bench::median(sides[0].wall) / bench::median(sides[1].wall),
                    bench::median(sides[0].rss) / bench::median(sides[1].rss),
                    static_cast<double>(sides[0].size) / static_cast<double>(sides[1].size));
    for (const std::string &f : {pnm, tiff, ours, theirs}) std::filesystem::remove(f);
    return 0;
}

}  // namespace

constexpr const char *kUsage =
    "usage: pdf_write [--out FILE] [--pages N] [--dpi 200|300] [--encrypt 40|128 --user P --owner P --permissions N] [FILES...]\n"
    "       pdf_write --pages-only [--dpi D] --out FILE FILES...\n"
    "       pdf_write --versus-tiff2pdf [--repeat R] [--pages N] [--dpi D] [FILES...]\n";

int main(int argc, char **argv)
{
    bench::CheckCommandLine(argc, argv, kUsage, {{"--out", true}, {"--encrypt", true}, {"--user", true}, {"--owner", true}, {"--permissions", true}, {"--pages", true}, {"--dpi", true}, {"--repeat", true}, {"--pages-only"}, {"--versus-tiff2pdf"}});
    std::string out = "pdf_write_bench.pdf";
    int encrypt = 0, permissions = 0, pageCount = 20, dpi = 200, repeat = 5;
    bool pagesOnly = false, versus = false, dpiGiven = false;
    std::string user, owner;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--out") out = next();
        else if (a == "--encrypt") encrypt = std::atoi(next().c_str());
        else if (a == "--user") user = next();
        else if (a == "--owner") owner = next();
        else if (a == "--permissions") permissions = std::atoi(next().c_str());
        else if (a == "--pages") pageCount = std::atoi(next().c_str());
        else if (a == "--dpi") dpi = std::atoi(next().c_str()), dpiGiven = true;
        else if (a == "--repeat") repeat = std::max(1, std::atoi(next().c_str()));
        else if (a == "--pages-only") pagesOnly = true;
        else if (a == "--versus-tiff2pdf") versus = true;
        else files.push_back(a);
    }

    if (pagesOnly) {
        try {
            writeImagePages(files, out, dpiGiven ? std::max(1, dpi) : 72);
        } catch (const std::exception &e) {
            std::cerr << "writer failed: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    // The pictures: given files, or synthetic scan pages.
    std::vector<platform::Dib> rgbPages;
    std::vector<std::string> jpegs;
    for (const std::string &f : files) {
        char magic[2] = {};
        std::ifstream(f, std::ios::binary).read(magic, 2);
        if (static_cast<unsigned char>(magic[0]) == 0xFF && static_cast<unsigned char>(magic[1]) == 0xD8) {
            jpegs.push_back(readAll(f));
            continue;
        }
        if (!loadPnm(f, rgbPages)) {
            std::cerr << f << ": neither JPEG nor binary PNM\n";
            return 2;
        }
        if (rgbPages.back().BitCount() == 1) {
            std::cerr << f << ": one-bit pictures only with --pages-only\n";
            return 2;
        }
    }
    if (files.empty())
        for (int i = 0; i < pageCount; ++i) rgbPages.push_back(syntheticPage(i, dpi));
    if (versus) {
        if (rgbPages.empty()) {
            std::cerr << "--versus-tiff2pdf needs RGB pages\n";
            return 2;
        }
        return versusTiff2pdf(rgbPages, repeat, std::filesystem::canonical("/proc/self/exe").string(),
                              std::filesystem::temp_directory_path().string());
    }

    try {
        pdfwriter::TPDFWriterDocument doc;
        doc.SetFileName(out);
        doc.Resolution = 72;
        if (encrypt) {
            doc.SetProtectionEnabled(true);
            doc.SetProtectionKeyLength(encrypt == 128 ? pdfwriter::kl128 : pdfwriter::kl40);
            doc.SetUserPassword(user);
            doc.SetOwnerPassword(owner);
            pdfwriter::TPDFCtiptoOptions options;
            for (int bit = 0; bit < 8; ++bit)
                if (permissions & (1 << bit)) options.insert(static_cast<pdfwriter::TPDFCriptoOption>(bit));
            doc.SetProtectionOptions(options);
        }
        const auto start = Clock::now();
        doc.BeginDoc();
        bool first = true;
        const auto nextPage = [&] {
            if (!first) doc.NewPage();
            first = false;
            return doc.CurrentPage();
        };
        double flateSeconds = 0;
        for (const platform::Dib &page : rgbPages) {
            const auto t = Clock::now();
            pdfwriter::TPDFPage *p = nextPage();
            p->ShowImage(doc.AddImage(page, pdfwriter::icFlate), 0, 0, 595, 842, 0);
            flateSeconds += since(t);
        }
        for (const std::string &bytes : jpegs) {
            pdf::TPDFJPEGImage jpeg;
            jpeg.LoadFromStream(bytes);
            nextPage()->ShowImage(doc.AddImage(jpeg), 0, 0, 595, 842, 0);
        }
        // 1-bit pages through Group 4: the first picture at 300 dpi A4 size, thresholded.
        const platform::Dib a4 = rgbPages.empty() ? syntheticPage(0, dpi) : rgbPages.front();
        platform::Dib big;
        big.NewImage(2480, 3508, platform::dfTrueColor);
        for (int y = 0; y < big.Height(); ++y)
            for (int x = 0; x < big.Width(); ++x)
                big.SetPixel(x, y, a4.GetPixel(x * a4.Width() / big.Width(), y * a4.Height() / big.Height()));
        const platform::Dib bits = toOneBit(big);
        // Both encoders are timed by their best of ten runs, which a busy machine disturbs least.
        std::string g4;
        constexpr int kRepeats = 10;
        double g4Seconds = 1e9;
        for (int i = 0; i < kRepeats; ++i) {
            g4.clear();
            const auto g4Start = Clock::now();
            pdfwriter::CCITTCompressBitmap(bits, g4, 2);
            g4Seconds = std::min(g4Seconds, since(g4Start));
        }
        nextPage()->ShowImage(doc.AddImage(bits, pdfwriter::icFaxGroup4), 0, 0, 595, 842, 0);
        nextPage()->ShowImage(doc.AddImage(toOneBit(a4), pdfwriter::icFaxGroup3TwoD), 0, 0, 595, 842, 0);
        // A page of shapes.
        pdfwriter::TPDFPage *shapes = nextPage();
        shapes->SetRGBFillColor(0.9, 0.3, 0.1);
        shapes->DevEllipse(50, 50, 300, 200);
        shapes->FillAndStroke();
        shapes->DevPie(320, 50, 550, 250, 550, 150, 320, 50);
        shapes->Fill();
        shapes->DevRoundRect(50, 300, 500, 500, 60, 40);
        shapes->Stroke();
        doc.EndDoc();
        const double total = since(start);
        const auto fileSize = std::filesystem::file_size(doc.UsedFileName());
        std::printf("writer: %zu Flate RGB pages in %.3f s (%.1f ms/page), whole file %.3f s, %ju bytes -> %s\n",
                    rgbPages.size(), flateSeconds, 1000 * flateSeconds / std::max<std::size_t>(1, rgbPages.size()), total,
                    static_cast<std::uintmax_t>(fileSize), doc.UsedFileName().c_str());

        const std::string tiffG4 = out + ".g4.tif";
        std::uintmax_t tiffG4Size = 0;
        double libtiffSeconds = 1e9;
        for (int i = 0; i < kRepeats; ++i) libtiffSeconds = std::min(libtiffSeconds, libtiffGroup4(bits, tiffG4, tiffG4Size));
        std::printf("Group 4, 300-dpi A4 (%dx%d): writer %.2f ms (%zu bytes), libtiff %.2f ms (file %ju bytes): %.2fx libtiff's throughput\n",
                    bits.Width(), bits.Height(), 1000 * g4Seconds, g4.size(), 1000 * libtiffSeconds,
                    static_cast<std::uintmax_t>(tiffG4Size), libtiffSeconds / g4Seconds);
        std::filesystem::remove(tiffG4);
    } catch (const std::exception &e) {
        std::cerr << "writer failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
