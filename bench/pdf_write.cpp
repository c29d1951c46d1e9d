// The PDF writer on a bench document: A4 image pages from JPEG or PNM files (JPEG as it is, PNM
// as Flate RGB), 1-bit pages through Group 4, and a page of shapes, written to --out FILE,
// optionally encrypted. Beside its times: libtiff's Group 4 on the same bits (in process), and
// tiff2pdf -z on the same RGB pixels as a TIFF.
//   pdf_write [--out FILE] [--pages N] [--encrypt 40|128 --user P --owner P --permissions N] [FILES...]
// Without files it makes 20 A4 RGB pages of a scan-like picture. Exits non-zero when the writer fails.
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pdf/images/jpeg_image.h"
#include "platform/dib.h"
#include "pdf/writer/ccitt_encoder.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// 200-dpi A4 in pixels, as the scan road delivers its pages.
constexpr int kA4Width = 1654, kA4Height = 2339;

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A scan-like page: paper tone, lines of text-like strokes, a photo block with gradients.
platform::Dib syntheticPage(int seed)
{
    platform::Dib dib;
    dib.NewImage(kA4Width, kA4Height, platform::dfTrueColor);
    std::uint32_t noise = 1234u + static_cast<std::uint32_t>(seed);
    for (int y = 0; y < kA4Height; ++y) {
        std::uint8_t *row = dib.ScanLine(y);
        for (int x = 0; x < kA4Width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            int v = 240 + static_cast<int>(noise >> 29);
            const bool text = (y / 40) % 2 == 0 && (y % 40) < 24 && ((x / 9 + y / 40 + seed) % 7) != 0 && x > 150 &&
                              x < kA4Width - 150 && y < 1500;
            if (text && ((x * 7 + y * 3) % 13) < 6) v = 30 + static_cast<int>(noise >> 28);
            std::uint8_t b = static_cast<std::uint8_t>(v), g = b, r = b;
            if (y > 1600 && y < 2200 && x > 200 && x < 1400) {
                r = static_cast<std::uint8_t>(x * 255 / kA4Width);
                g = static_cast<std::uint8_t>(y * 255 / kA4Height);
                b = static_cast<std::uint8_t>((x + y + (noise >> 27)) & 0xFF);
            }
            row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
        }
    }
    return dib;
}

// A binary PNM (P6 colour or P5 gray) as true colour.
bool loadPnm(const std::string &path, platform::Dib &dib)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if ((magic != "P6" && magic != "P5") || w <= 0 || h <= 0 || max != 255) return false;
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
    return static_cast<bool>(in);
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
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);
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

}  // namespace

int main(int argc, char **argv)
{
    std::string out = "pdf_write_bench.pdf";
    int encrypt = 0, permissions = 0, pageCount = 20;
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
        else files.push_back(a);
    }

    // The pictures: given files, or synthetic scan pages.
    std::vector<platform::Dib> rgbPages;
    std::vector<std::string> jpegs;
    for (const std::string &f : files) {
        const std::string bytes = readAll(f);
        if (bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8) {
            jpegs.push_back(bytes);
            continue;
        }
        platform::Dib dib;
        if (!loadPnm(f, dib)) {
            std::cerr << f << ": neither JPEG nor binary PNM\n";
            return 2;
        }
        rgbPages.push_back(std::move(dib));
    }
    if (files.empty())
        for (int i = 0; i < pageCount; ++i) rgbPages.push_back(syntheticPage(i));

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
        const platform::Dib a4 = rgbPages.empty() ? syntheticPage(0) : rgbPages.front();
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

        if (!rgbPages.empty() && std::system("command -v tiff2pdf > /dev/null") == 0) {
            const std::string tiff = out + ".rgb.tif", pdf = out + ".tiff2pdf.pdf";
            writeRgbTiff(rgbPages, tiff);
            // The writer alone on the same pages, without the 1-bit and shape pages.
            pdfwriter::TPDFWriterDocument alone;
            alone.SetFileName(out + ".flate.pdf");
            const auto t = Clock::now();
            alone.BeginDoc();
            for (std::size_t i = 0; i < rgbPages.size(); ++i) {
                if (i) alone.NewPage();
                alone.CurrentPage()->ShowImage(alone.AddImage(rgbPages[i], pdfwriter::icFlate), 0, 0, 595, 842, 0);
            }
            alone.EndDoc();
            const double oursSeconds = since(t);
            const auto oursSize = std::filesystem::file_size(alone.UsedFileName());
            const auto t2 = Clock::now();
            const int rc = std::system(("tiff2pdf -z -o '" + pdf + "' '" + tiff + "'").c_str());
            const double tiff2pdfSeconds = since(t2);
            if (rc == 0) {
                const auto theirSize = std::filesystem::file_size(pdf);
                std::printf("%zu Flate RGB A4 pages: writer %.3f s, %ju bytes; tiff2pdf -z %.3f s, %ju bytes: time %.2fx, size %.3fx\n",
                            rgbPages.size(), oursSeconds, static_cast<std::uintmax_t>(oursSize), tiff2pdfSeconds,
                            static_cast<std::uintmax_t>(theirSize), oursSeconds / tiff2pdfSeconds,
                            static_cast<double>(oursSize) / static_cast<double>(theirSize));
            }
            std::filesystem::remove(tiff);
            std::filesystem::remove(pdf);
            std::filesystem::remove(alone.UsedFileName());
        }
    } catch (const std::exception &e) {
        std::cerr << "writer failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
