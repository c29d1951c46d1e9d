// Separator sheets in made feeder batches: the share of batches split right, per kind of sheet,
// resolution and noise, and the time a page's look for a sheet takes. Each batch is a run of A4
// pages, its documents of one to three pages parted by sheets of one kind (patch code T standing,
// lying or upside down; a barcode, Code 128 or QR, whose text names the next document), or of all
// kinds mixed, sometimes two sheets back to back, stored as the scan run stores them. Noise: none;
// a feeder's (grey noise, specks, a slant of up to 2 degrees that changes from page to page); a poor
// copy's (more of both, up to 3 degrees). A batch is right when every document has exactly its
// pages and its name. Pages the barcode reader failed on (it aborted or hung in its child process)
// and sheets it did not find are listed with what it takes to make them again.
//   scan_separators [--batches N] [--jobs J] [--row TEXT]
//   (N batches per row, default 10; J rows at a time; only the rows whose name holds TEXT)
#include "command_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QTransform>

#include "scan/patch_code.h"
#include "scan/scan_run.h"
#include "scan/separator_sheet.h"
#include "scan/separator_pages.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kUsage =
    "usage: scan_separators [--batches N] [--jobs J] [--row TEXT]\n"
    "  Separator sheets in made feeder batches: per kind of sheet, resolution (200, 300 dpi) and noise\n"
    "  (none, feeder, poor copy) the batches split right, and the time per page to look for a sheet.\n"
    "  N batches per row (default 10), J rows at a time (default 1); with --row only the rows whose\n"
    "  name (as \"200 dpi QR poor copy\") holds TEXT. Pages the barcode reader failed on and sheets\n"
    "  not found are listed.\n";

enum TSheetKind { kPatchStanding, kPatchLying, kPatchUpsideDown, kCode128, kQr, kMixed };
constexpr const char *kKindNames[] = {"patch T standing", "patch T lying", "patch T upside down", "Code 128", "QR",
                                      "all mixed"};

struct TNoiseLevel {
    const char *Name;
    double Sigma, Specks, MaxTurn;
};
constexpr TNoiseLevel kNoiseLevels[] = {{"none", 0, 0, 0}, {"feeder", 18, 0.004, 2.0}, {"poor copy", 40, 0.02, 3.0}};

struct TBatch {
    std::vector<QImage> Pages;
    std::vector<std::vector<int>> Documents;  // content page numbers per document
    std::vector<std::string> Names;
    std::vector<std::string> Made;  // per page: how to make it again
    std::vector<bool> Sheets;       // per page: a separator sheet
};

QImage Sheet(int dpi, int kind, const std::string &text)
{
    switch (kind) {
    case kPatchStanding: return scan_test::PatchSheet(dpi);
    case kPatchLying: return scan_test::PatchSheet(dpi, "NWNW", true);
    case kPatchUpsideDown: return scan_test::PatchSheet(dpi).transformed(QTransform().rotate(180));
    case kCode128: return scan_test::BarcodeSheet(dpi, text, "Code128");
    default: return scan_test::BarcodeSheet(dpi, text, "QRCode");
    }
}

TBatch MakeBatch(int dpi, int sheetKind, const TNoiseLevel &noiseLevel, std::mt19937 &random, int number)
{
    TBatch batch;
    std::uniform_int_distribution<int> pagesOf(1, 3), kindOf(kPatchStanding, kQr), twice(0, 5);
    std::uniform_real_distribution<double> slant(-noiseLevel.MaxTurn, noiseLevel.MaxTurn);
    const int documents = 3 + number % 2;
    int page = 0;
    for (int d = 0; d < documents; ++d) {
        std::string name;
        if (d > 0) {
            const int kind = sheetKind == kMixed ? kindOf(random) : sheetKind;
            const bool barcode = kind == kCode128 || kind == kQr;
            // A sheet twice: the first one's text (if any) is overruled by the second's.
            if (twice(random) == 0) {
                const int first = sheetKind == kMixed ? kPatchStanding : kind;
                batch.Pages.push_back(Sheet(dpi, first, "Vorblatt"));
                batch.Made.push_back(std::string(kKindNames[first]) + " \"Vorblatt\"");
                batch.Sheets.push_back(true);
            }
            if (barcode) name = "Dokument " + std::to_string(number) + "-" + std::to_string(d);
            batch.Pages.push_back(Sheet(dpi, kind, name));
            batch.Made.push_back(std::string(kKindNames[kind]) + " \"" + name + "\"");
            batch.Sheets.push_back(true);
        }
        batch.Names.push_back(name);
        batch.Documents.emplace_back();
        for (int p = pagesOf(random); p > 0; --p) {
            batch.Documents.back().push_back(page);
            batch.Made.push_back("content page " + std::to_string(page % 6));
            batch.Sheets.push_back(false);
            batch.Pages.push_back(scan_test::ContentPage(dpi, page++ % 6));
        }
    }
    for (std::size_t i = 0; i < batch.Pages.size(); ++i) {
        QImage &p = batch.Pages[i];
        const scan_test::TScanNoise noise{noiseLevel.Sigma, noiseLevel.Specks, noiseLevel.MaxTurn > 0 ? slant(random) : 0};
        const int perMeter = static_cast<int>(dpi / 0.0254 + 0.5);
        const auto seed = static_cast<unsigned>(random());
        char made[160];
        std::snprintf(made, sizeof made, " at %d dpi, noise {%g, %g, %.17g}, seed %u", dpi, noise.Sigma, noise.Specks,
                      noise.TurnDegrees, seed);
        batch.Made[i] += made;
        p = scan_test::WithNoise(p, noise, seed);
        p.setDotsPerMeterX(perMeter);
        p.setDotsPerMeterY(perMeter);
    }
    return batch;
}

std::string Sizes(const std::vector<std::size_t> &sizes, const std::vector<std::string> &names)
{
    std::string out;
    for (std::size_t d = 0; d < std::max(sizes.size(), names.size()); ++d) {
        out += d ? ", " : "";
        out += d < sizes.size() ? std::to_string(sizes[d]) : "?";
        if (d < names.size() && !names[d].empty()) out += " \"" + names[d] + "\"";
    }
    return out;
}

// seconds: the look for a sheet alone (storing the pages is the scan run's cost in any case), in
// the scan run's order: patch code T, then a barcode. failed: the pages the barcode reader failed
// on. why: what came out of a wrong batch against what went in.
bool SplitRight(const TBatch &batch, int dpi, double &seconds, std::vector<std::string> &failed, std::string &why)
{
    const auto start = Clock::now();
    for (std::size_t i = 0; i < batch.Pages.size(); ++i) {
        if (scan::HasPatchCodeT(batch.Pages[i], dpi)) continue;
        scan::TIsolatedEnd end = scan::TIsolatedEnd::Read;
        const bool found = scan::ReadBarcode(batch.Pages[i], &end).has_value();
        if (end == scan::TIsolatedEnd::Died || end == scan::TIsolatedEnd::TimedOut)
            failed.push_back("page " + std::to_string(i) + (end == scan::TIsolatedEnd::Died ? " (died): " : " (hung): ") +
                             batch.Made[i]);
        else if (batch.Sheets[i] && !found)
            failed.push_back("page " + std::to_string(i) + " (sheet not found): " + batch.Made[i]);
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    scan::TImageReader reader(scan::soJpeg);
    reader.Separators = scan::skPatchT | scan::skBarcode;
    for (const QImage &page : batch.Pages) reader.StorePicture(page);
    std::vector<std::size_t> sizes(reader.DocumentNames.size(), 0), expected;
    for (const int d : reader.PageDocument) ++sizes[static_cast<std::size_t>(d)];
    for (const std::vector<int> &pages : batch.Documents) expected.push_back(pages.size());
    if (reader.DocumentNames == batch.Names && sizes == expected) return true;
    why = "pages per document " + Sizes(sizes, reader.DocumentNames) + " against " + Sizes(expected, batch.Names);
    return false;
}

struct TRow {
    int Dpi = 0, Kind = 0, Noise = 0;
    int Batches = 0, Right = 0, Pages = 0;
    double Seconds = 0;
    std::vector<std::string> Wrong, Failed;
};

TRow RunRow(int dpi, int kind, int noise, int batches)
{
    TRow row;
    row.Dpi = dpi;
    row.Kind = kind;
    row.Noise = noise;
    // Each row has its own seed: the same rows come out whatever runs beside them.
    std::mt19937 random(20261215u + static_cast<unsigned>(dpi * 100 + kind * 10 + noise));
    for (int b = 0; b < batches; ++b) {
        const TBatch batch = MakeBatch(dpi, kind, kNoiseLevels[noise], random, b);
        row.Pages += static_cast<int>(batch.Pages.size());
        ++row.Batches;
        std::string why;
        std::vector<std::string> failed;
        const bool right = SplitRight(batch, dpi, row.Seconds, failed, why);
        for (const std::string &f : failed) row.Failed.push_back("batch " + std::to_string(b) + " " + f);
        if (right) ++row.Right;
        else row.Wrong.push_back("batch " + std::to_string(b) + ": " + why);
    }
    return row;
}

}  // namespace

int main(int argc, char **argv)
{
    bench::CheckCommandLine(argc, argv, kUsage, {{"--batches", true}, {"--jobs", true}, {"--row", true}}, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int batches = 10, jobs = 1;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--batches") batches = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--jobs") jobs = std::clamp(std::atoi(argv[i + 1]), 1, 16);
        if (std::string(argv[i]) == "--row") only = argv[i + 1];
    }
    std::vector<std::future<TRow>> running;
    std::vector<TRow> rows;
    const auto report = [&rows](TRow row) {
        std::printf("%3d dpi  %-20s  %-9s  %3d of %3d batches split right (%5.1f %%), %4d pages, %4.0f ms per page\n",
                    row.Dpi, kKindNames[row.Kind], kNoiseLevels[row.Noise].Name, row.Right, row.Batches,
                    100.0 * row.Right / row.Batches, row.Pages, 1000 * row.Seconds / row.Pages);
        for (const std::string &w : row.Wrong) std::printf("    %s\n", w.c_str());
        for (const std::string &f : row.Failed) std::printf("    %s\n", f.c_str());
        std::fflush(stdout);
        rows.push_back(std::move(row));
    };
    for (const int dpi : {200, 300})
        for (int noise = 0; noise < static_cast<int>(std::size(kNoiseLevels)); ++noise)
            for (int kind = kPatchStanding; kind <= kMixed; ++kind) {
                const std::string name = std::to_string(dpi) + " dpi " + kKindNames[kind] + " " + kNoiseLevels[noise].Name;
                if (name.find(only) == std::string::npos) continue;
                if (static_cast<int>(running.size()) == jobs) {
                    report(running.front().get());
                    running.erase(running.begin());
                }
                running.push_back(std::async(std::launch::async, RunRow, dpi, kind, noise, batches));
            }
    for (std::future<TRow> &r : running) report(r.get());
    int right = 0, all = 0;
    for (const TRow &row : rows) {
        right += row.Right;
        all += row.Batches;
    }
    if (all == 0) {
        std::fprintf(stderr, "scan_separators: no row is named like \"%s\"\n", only.c_str());
        return 2;
    }
    std::printf("all: %d of %d batches split right (%.1f %%)\n", right, all, 100.0 * right / all);
    return right == all ? 0 : 1;
}
