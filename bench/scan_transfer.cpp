// Transfer overhead of the scanner object over SANE: ten feeder pages of A4 at 200 dpi in colour
// from SANE's test backend, against scanimage reading the same pages (--batch). Both runs use one
// configuration folder this program writes; the figure is the median of several runs.
#include "command_line.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>

#include "platform/twain/sane_dsm.h"
#include "scan/scanner.h"

namespace {

using Clock = std::chrono::steady_clock;

// The source dialog a user fills in: the feeder.
class FeederHost : public platform::twain::TwainHost {
public:
    // Turns on the feeder and accepts at once through done(true), so each Acquire goes ahead
    // without a user answering a dialog.
    void ShowSourceDialog(platform::twain::TW_HANDLE, platform::twain::SourceSettings &settings,
                          std::function<void(bool)> done) override {
        settings.feeder = true;
        done(true);
    }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes a copy and sorts it, returning the element at size/2; with kRuns = 7 that is index 3, the
// fourth of seven sorted times.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

constexpr const char *kUsage =
    "usage: scan_transfer\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    // Must be set before QApplication is built so that Qt starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The process id in the folder name keeps runs started at the same time from sharing one
    // configuration.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("scan_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "pages");
    // Only the test backend is listed, and test.conf gives it one device whose scan area is A4,
    // 210 by 297 mm.
    std::ofstream(dir / "dll.conf") << "test\n";
    std::ofstream(dir / "test.conf") << "number_of_devices 1\ngeometry_max 300.0\nbr_x 210.0\nbr_y 297.0\n"
                                        "test-picture \"Color pattern\"\n";
    // Set before the scanner loads SANE; the scanimage children inherit the same environment, so
    // both sides read this folder.
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    constexpr int kRuns = 7;

    FeederHost host;
    // Installed before any source is opened, and reset to null further down while host is still
    // alive.
    platform::twain::SetTwainHost(&host);
    scan::TScanner scanner;
    scanner.SetImageFormat(5);
    std::vector<double> ours;
    std::size_t bytes = 0;
    int pages = 0;
    // Each run loads and unloads the source manager, so that setup is inside the timed span.
    for (int run = 0; run < kRuns; ++run) {
        pages = 0;
        const auto start = Clock::now();
        scanner.LoadSourceManager();
        scanner.OpenSource();
        // bytes keeps the size of the last page delivered, and pages counts the pages of this run
        // only.
        scanner.Acquire(0, [&](platform::HGLOBAL dib, std::uint16_t, std::uint16_t, int) {
            bytes = platform::GlobalSize(dib);
            ++pages;
        });
        scanner.CloseSource();
        scanner.UnloadSourceManager();
        ours.push_back(Seconds(Clock::now() - start));
    }
    platform::twain::SetTwainHost(nullptr);

    std::vector<double> reference;
    const std::string command = "scanimage -d test --source 'Automatic Document Feeder' --mode Color --depth 8 "
                                "--resolution 200 --test-picture 'Color pattern' --format=pnm --batch=" +
                                (dir / "pages" / "p%d.pnm").string() + " >/dev/null 2>&1";
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        // std::system returns a negative value only when it cannot run the shell, and that case
        // ends the program with status 1.
        if (std::system(command.c_str()) < 0)
            return 1;
        reference.push_back(Seconds(Clock::now() - start));
    }
    std::filesystem::remove_all(dir);

    // A ratio above 1 means TScanner took longer than scanimage.
    const double a = Median(ours), b = Median(reference);
    std::printf("scan transfer: %d pages of %zu bytes (packed DIB) per run, median of %d runs\n", pages, bytes, kRuns);
    std::printf("  TScanner over SANE:        %.3f s\n", a);
    std::printf("  scanimage --batch:         %.3f s\n", b);
    std::printf("  ratio:                     %.3f\n", a / b);
    return 0;
}
