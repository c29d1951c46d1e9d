// The work a scanned page costs after the transfer, beside ImageMagick and libtiff's tools on the
// same pixels:
//  - the page filters (width limit with Lanczos, the 3 x 3 sharpening, JPEG at quality 90) against
//    `convert -filter Lanczos -resize 2000x> -morphology Convolve ... -quality 90`, once on an A4
//    page at 200 dpi (narrow enough: no resampling) and once at 300 dpi (resampled to 2000 wide);
//  - the image-to-PDF step (the picture at full resolution, Flate) against `tiff2pdf -z`.
// Both sides read the page from an uncompressed file. Figures: the best of several runs, in
// seconds per page, and our share of the anchor's time.
//   scan_page [--runs N]
#include "command_line.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include "scan/image_to_pdf.h"
#include "scan/scan_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

template <class F>
double Best(int runs, F &&work) {
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto t = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t).count());
    }
    return best;
}

bool Run(const std::string &command) {
    if (std::system(command.c_str()) == 0) return true;
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return false;
}

// A scan-like page: paper white with lines of dark "text" marks, a photo-like gradient block.
QImage MakePage(int width, int height) {
    QImage page(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(page.scanLine(y));
        const bool textLine = (y / (height / 60)) % 2 == 0 && y > height / 10 && y < height * 6 / 10;
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>((x * 7919u + y * 104729u) % 9);
            QRgb p = qRgb(246 - noise, 244 - noise, 238 - noise);
            if (textLine && x > width / 12 && x < width * 11 / 12 && ((x / 7) * 31 + y / 9) % 5 < 2 && (x % 7) < 4)
                p = qRgb(30 + noise, 30 + noise, 40 + noise);
            if (y > height * 2 / 3 && x > width / 8 && x < width * 7 / 8)
                p = qRgb(x * 255 / width, y * 255 / height, (x + y) * 127 / (width + height) + 60);
            row[x] = p;
        }
    }
    return page;
}

const char *kConvolve = "'3x3:-1,-1,-1,-1,16,-1,-1,-1,-1'";

void FilterFigures(const fs::path &dir, int dpi, int runs) {
    const QSize size((dpi * 2100 + 127) / 254, (dpi * 2970 + 127) / 254);
    const fs::path in = dir / ("page" + std::to_string(dpi) + ".ppm");
    MakePage(size.width(), size.height()).save(QString::fromStdString(in.string()), "PPM");
    int page = 0;
    const double ours = Best(runs, [&] {
        const QImage scanned(QString::fromStdString(in.string()));
        QImage target = scan::LimitPageWidth(scanned);
        scan::TG32SpezialFilter::ApplyFilter(3, target);
        scan::SaveJpegFile(target, (dir / ("ours" + std::to_string(dpi) + "-" + std::to_string(page++) + ".jpg")).string());
    });
    // Where our time goes, each step on its own.
    const QImage scanned(QString::fromStdString(in.string()));
    QImage limited;
    const double lanczos = Best(runs, [&] { limited = scan::LimitPageWidth(scanned); });
    QImage sharpened = limited;
    const double sharpen = Best(runs, [&] {
        sharpened = limited;
        scan::TG32SpezialFilter::ApplyFilter(3, sharpened);
    });
    const double jpeg = Best(runs, [&] { scan::SaveJpegFile(sharpened, (dir / ("step" + std::to_string(dpi) + "-" + std::to_string(page++) + ".jpg")).string()); });
    const std::string imagemagick = "/usr/bin/convert " + in.string() +
                                    " -filter Lanczos -resize '2000x>' -define convolve:scale=0.125 -morphology Convolve " +
                                    kConvolve + " -quality 90 " + (dir / "theirs.jpg").string();
    double theirs = 0, theirsOne = 0;
    if (Run(imagemagick)) {
        theirs = Best(runs, [&] { Run(imagemagick); });
        theirsOne = Best(runs, [&] { Run("MAGICK_THREAD_LIMIT=1 " + imagemagick); });
    }
    std::printf("filters, A4 at %d dpi (%dx%d): ours %.3f s, convert %.3f s (one thread %.3f s): %.2fx (%.2fx)\n", dpi,
                size.width(), size.height(), ours, theirs, theirsOne, theirs > 0 ? ours / theirs : 0,
                theirsOne > 0 ? ours / theirsOne : 0);
    std::printf("  ours by step: width limit %.3f s, sharpening %.3f s, JPEG %.3f s\n", lanczos, sharpen, jpeg);
}

void PdfFigures(const fs::path &dir, int runs) {
    const QSize size(1654, 2339);
    const QImage page = MakePage(size.width(), size.height());
    const fs::path bmp = dir / "page.bmp", tif = dir / "page.tif", jpg = dir / "page.jpg";
    page.save(QString::fromStdString(bmp.string()), "BMP");
    scan::SaveJpegFile(page, jpg.string());
    if (!Run("/usr/bin/convert " + bmp.string() + " -type TrueColor -compress None " + tif.string())) return;
    int n = 0;
    auto ours = [&](const fs::path &picture) {
        return Best(runs, [&] {
            std::vector<std::string> files{picture.string()};
            scan::TImage2PDF form;
            if (!form.ConvertImagesToPdf(files, (dir / ("ours" + std::to_string(n++) + ".pdf")).string()))
                std::fprintf(stderr, "image-to-PDF failed\n");
        });
    };
    const double fromBmp = ours(bmp), fromJpeg = ours(jpg);
    const std::string libtiff = "tiff2pdf -z -o " + (dir / "theirs.pdf").string() + " " + tif.string();
    const double theirs = Run(libtiff) ? Best(runs, [&] { Run(libtiff); }) : 0;
    std::printf("image-to-PDF, one A4 page 1654x2339: ours %.3f s from BMP (%.3f s from the run's JPEG), "
                "tiff2pdf -z %.3f s: %.2fx\n",
                fromBmp, fromJpeg, theirs, theirs > 0 ? fromBmp / theirs : 0);
    std::printf("  sizes: ours %ju bytes, tiff2pdf %ju bytes\n", static_cast<std::uintmax_t>(fs::file_size(dir / "ours0.pdf")),
                static_cast<std::uintmax_t>(fs::exists(dir / "theirs.pdf") ? fs::file_size(dir / "theirs.pdf") : 0));
}

}  // namespace

constexpr const char *kUsage =
    "usage: scan_page [--runs N]\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--runs", true}}, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    const fs::path dir = fs::temp_directory_path() / ("scan_page_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    FilterFigures(dir, 200, runs);
    FilterFigures(dir, 300, runs);
    PdfFigures(dir, runs);
    fs::remove_all(dir);
    return 0;
}
