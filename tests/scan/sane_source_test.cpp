#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/dib.h"
#include "platform/twain/sane_dsm.h"
#include "scan/scanner.h"
#include "scan/scan_run.h"
#include "scan/scan_text.h"
#include "scan/image_to_pdf.h"
#include "scan/twain_dialogs.h"
#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <sstream>
#include "platform/file_fault.h"
#include "platform/folders.h"
#include <QImage>
#include "rendered_page.h"
#include "support/test_support.h"

// The scanner object against SANE's test backend, configured here: a dll.conf naming only "test"
// and a test.conf with an A4 scan area. Pixels are compared with what scanimage reads from the
// same device.
namespace {

using namespace platform::twain;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Ends the program when a case hangs: a scanner that never answers must fail the test, not CI.
// One limit for every case, far above the slowest seen (a feeder run with recognition took
// 335 s under ASan on a loaded machine), so that only a hang trips it, never a slow machine.
constexpr int kHangSeconds = 1500;

class Watchdog {
public:
    Watchdog() : thread_([this] {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, std::chrono::seconds(kHangSeconds), [this] { return finished_; })) {
            std::fprintf(stderr, "watchdog: the scan case hung for %d s\n", kHangSeconds);
            std::abort();
        }
    }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// The source dialog and the transfer as a user would drive them: the feeder chosen or not, and a
// cancel pressed while a given page is read.
class ScriptedHost : public TwainHost {
public:
    bool feeder = false;
    std::string mode;
    int cancelPage = 0;  // 1-based page whose transfer the user cancels; 0: none
    bool cancelAtOnce = false;  // the cancel comes as the read starts (pressed between two pages)
    int transfers = 0;
    bool dialogShown = false;

    void ShowSourceDialog(TW_HANDLE, SourceSettings &settings, std::function<void(bool)> done) override {
        dialogShown = true;
        EXPECT_TRUE(settings.hasFeeder);
        settings.feeder = feeder;
        if (!mode.empty())
            settings.mode = mode;
        done(true);
    }
    void RunTransfer(TW_HANDLE, bool, const TransferJob &job) override {
        ++transfers;
        if (transfers != cancelPage) {
            job.run();
            return;
        }
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            job.run();
            finished = true;
        });
        while (!cancelAtOnce && job.progress() <= 0.0 && !finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        job.cancel();
        worker.join();
    }
};

// The test backend stays mapped for the whole run (testsupport::keepSaneTestBackendMapped). A mapped
// backend keeps the configuration folder it found first, so every case writes its files into
// one folder (the backend reads the files again at each start).

const std::filesystem::path &ConfigDir() {
    static const TempDir dir;
    return dir.path();
}

// The test backend configured and the scripted host installed (the process's scanner object uses them).
struct SaneSetup {
    TempDir dir;
    std::unique_ptr<ScopedEnv> configDir, configHome;
    ScriptedHost host;

    explicit SaneSetup(const std::string &testConf, const std::string &dllConf = "test\n") {
        testsupport::keepSaneTestBackendMapped();
        testsupport::writeFile(ConfigDir() / "dll.conf", dllConf);
        testsupport::writeFile(ConfigDir() / "test.conf",
                               "number_of_devices 1\ngeometry_max 300.0\nbr_x 210.0\nbr_y 297.0\n" + testConf);
        configDir = std::make_unique<ScopedEnv>("SANE_CONFIG_DIR", ConfigDir().c_str());
        configHome = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", dir.path().c_str());
        SetTwainHost(&host);
    }
    ~SaneSetup() { SetTwainHost(nullptr); }
};

struct SaneCase : SaneSetup {
    scan::TScanner scanner;
    std::vector<platform::Dib> pages;

    explicit SaneCase(const std::string &testConf, const std::string &dllConf = "test\n")
        : SaneSetup(testConf, dllConf) {
        scanner.SetProductName("Kestrim Scanning");
    }

    void Scan(int format, bool showUI) {
        scanner.SetImageFormat(format);
        scanner.SetShowUI(showUI);
        ASSERT_TRUE(scanner.SourceManagerAvailable());
        scanner.OpenSource();
        ASSERT_NE(+scanner.SourceIdentity().Id, 0u);
        struct Close {
            scan::TScanner &s;
            ~Close() {
                s.CloseSource();
                s.UnloadSourceManager();
            }
        } close{scanner};
        scanner.Acquire(0, [this](platform::HGLOBAL dib, std::uint16_t x, std::uint16_t y, int) {
            EXPECT_EQ(x, 200);
            EXPECT_EQ(y, 200);
            pages.push_back(platform::LoadPackedDib({platform::GlobalLock(dib), platform::GlobalSize(dib)}));
        });
    }
};

// scanimage's PNM of the same device: P4 (1 bit, 1 = black), P5 (gray) or P6 (RGB).
struct Pnm {
    char kind = 0;
    int width = 0, height = 0;
    int sampleBytes = 1;  // 2 for 16-bit samples (big-endian)
    std::string data;
};

Pnm ScanImage(const std::string &options) {
    const std::string out = (std::filesystem::temp_directory_path() / ("scan_" + std::to_string(getpid()) + ".pnm")).string();
    EXPECT_EQ(testsupport::runCommand("scanimage -d test --format=pnm " + options + " > " + out), 0);
    std::string bytes = testsupport::readFile(out);
    std::filesystem::remove(out);
    Pnm pnm;
    std::size_t pos = 0;
    auto token = [&] {
        while (pos < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[pos])) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                pos = bytes.find('\n', pos);
            else
                ++pos;
        }
        const std::size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        return bytes.substr(start, pos - start);
    };
    const std::string magic = token();
    pnm.kind = magic.size() == 2 ? magic[1] : 0;
    pnm.width = std::stoi(token());
    pnm.height = std::stoi(token());
    if (pnm.kind != '4')
        pnm.sampleBytes = std::stoi(token()) > 255 ? 2 : 1;
    pnm.data = bytes.substr(pos + 1);
    return pnm;
}

void ExpectSamePixels(const platform::Dib &dib, const Pnm &pnm) {
    ASSERT_EQ(dib.Width(), pnm.width);
    ASSERT_EQ(dib.Height(), pnm.height);
    const int channels = pnm.kind == '6' ? 3 : 1;
    const int step = pnm.sampleBytes;  // a 16-bit sample is compared by its high byte
    const std::size_t rowBytes =
        pnm.kind == '4' ? (pnm.width + 7) / 8 : static_cast<std::size_t>(pnm.width) * channels * step;
    ASSERT_EQ(pnm.data.size(), rowBytes * pnm.height);
    int differences = 0;
    for (int y = 0; y < dib.Height(); ++y) {
        const auto *row = reinterpret_cast<const std::uint8_t *>(pnm.data.data()) + y * rowBytes;
        for (int x = 0; x < dib.Width() && differences < 5; ++x) {
            std::uint32_t expected = 0;
            if (pnm.kind == '6')
                expected = row[3 * x * step] << 16 | row[(3 * x + 1) * step] << 8 | row[(3 * x + 2) * step];
            else if (pnm.kind == '5')
                expected = row[x * step] * 0x010101u;
            else
                expected = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFFFFFF;
            const std::uint32_t got = dib.GetPixel(x, y);
            if (got != expected) {
                ADD_FAILURE() << "pixel " << x << "," << y << " " << std::hex << got << " != " << expected;
                ++differences;
            }
        }
    }
}

TEST(SaneSource, SourceListAgreesWithScanimage) {
    if (!testsupport::requireTools({"scanimage"}))
        return;
    Watchdog watchdog;
    SaneCase c("");
    ASSERT_TRUE(c.scanner.SourceManagerAvailable());
    EXPECT_EQ(c.scanner.SourceNames(), std::vector<std::string>{"frontend-tester"});
    EXPECT_EQ(c.scanner.SelectedSource(), 0);
    EXPECT_EQ(testsupport::runCommand("scanimage -L | grep -q \"is a Noname frontend-tester virtual device\""), 0);
}

struct PixelCase {
    const char *name;
    int format;
    const char *conf;
    const char *scanimageOptions;
    int bits;
};

class SanePixels : public testing::TestWithParam<PixelCase> {};

TEST_P(SanePixels, DibEqualsScanimage) {
    if (!testsupport::requireTools({"scanimage"}))
        return;
    Watchdog watchdog;
    const PixelCase &p = GetParam();
    SaneCase c(std::string("test-picture \"Color pattern\"\n") + p.conf);
    c.Scan(p.format, false);
    ASSERT_EQ(c.pages.size(), 1u);
    EXPECT_EQ(c.pages[0].BitCount(), p.bits);
    EXPECT_EQ(c.pages[0].XDpi(), 200);
    ExpectSamePixels(c.pages[0], ScanImage(std::string("--resolution 200 --test-picture 'Color pattern' ") + p.scanimageOptions));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SanePixels,
    testing::Values(PixelCase{"Color", 5, "", "--mode Color --depth 8", 24},
                    PixelCase{"Gray", 2, "", "--mode Gray --depth 8", 8},
                    PixelCase{"LineArt", 0, "", "--mode Gray --depth 1", 1},
                    PixelCase{"ThreePass", 5, "three-pass true\n", "--mode Color --depth 8 --three-pass=yes", 24}),
    [](const testing::TestParamInfo<PixelCase> &info) { return std::string(info.param.name); });

TEST(SaneSource, FeederGivesTenPagesThenEnds) {
    Watchdog watchdog;
    SaneCase c("test-picture \"Grid\"\n");
    c.host.feeder = true;
    c.Scan(2, true);
    EXPECT_TRUE(c.host.dialogShown);
    ASSERT_EQ(c.pages.size(), 10u);
    for (const platform::Dib &page : c.pages) {
        EXPECT_NEAR(page.Width(), 1654, 1);  // A4 at 200 dpi
        EXPECT_NEAR(page.Height(), 2339, 1);
        EXPECT_EQ(page.Format(), 2);
    }
}

// The feeder through our own dialogs: as each page reaches the program, the one progress window
// of the run already counts it; it goes when the source is disabled.
class FeederDialogs : public scan::TTwainDialogs {
public:
    bool feeder = true;
    void ShowSourceDialog(TW_HANDLE, SourceSettings &settings, std::function<void(bool)> done) override {
        settings.feeder = feeder;
        done(true);
    }
};

TEST(SaneSource, FeederPagesAreCountedAsTheyArrive) {
    Watchdog watchdog;
    SaneCase c("test-picture \"Grid\"\n");
    FeederDialogs dialogs;
    SetTwainHost(&dialogs);
    c.scanner.SetImageFormat(2);
    c.scanner.SetShowUI(true);
    ASSERT_TRUE(c.scanner.SourceManagerAvailable());
    c.scanner.OpenSource();
    std::vector<QString> labels, titles;
    QProgressDialog *window = nullptr;
    bool sameWindow = true;
    c.scanner.Acquire(0, [&](platform::HGLOBAL, std::uint16_t, std::uint16_t, int) {
        QProgressDialog *now = dialogs.Progress();
        ASSERT_NE(now, nullptr);
        if (window && now != window)
            sameWindow = false;
        window = now;
        labels.push_back(now->labelText());
        titles.push_back(now->windowTitle());
        // The feeder's page count is open until it runs dry: the bar is busy, never full.
        EXPECT_EQ(now->minimum(), 0) << "page " << labels.size();
        EXPECT_EQ(now->maximum(), 0) << "page " << labels.size();
        // From the second page on the run is long enough to be seen.
        EXPECT_TRUE(labels.size() < 2 || now->isVisible()) << "page " << labels.size();
    });
    EXPECT_EQ(dialogs.Progress(), nullptr);
    c.scanner.CloseSource();
    c.scanner.UnloadSourceManager();
    EXPECT_TRUE(sameWindow);
    ASSERT_EQ(labels.size(), 10u);
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(labels[n - 1], scan::ReceivedPagesText(n));
        EXPECT_EQ(titles[n - 1], scan::ScanProgressTitle(n));
    }
}

TEST(SaneSource, FlatbedGivesOnePage) {
    Watchdog watchdog;
    SaneCase c("");
    c.Scan(2, true);
    EXPECT_EQ(c.pages.size(), 1u);
}

// A flatbed run has one page, known from its start: the bar shows the share read, not a busy bar.
TEST(SaneSource, AFlatbedRunShowsAFullBarAtItsPage) {
    Watchdog watchdog;
    SaneCase c("");
    FeederDialogs dialogs;
    dialogs.feeder = false;
    SetTwainHost(&dialogs);
    c.scanner.SetImageFormat(2);
    c.scanner.SetShowUI(true);
    ASSERT_TRUE(c.scanner.SourceManagerAvailable());
    c.scanner.OpenSource();
    int pages = 0;
    c.scanner.Acquire(0, [&](platform::HGLOBAL, std::uint16_t, std::uint16_t, int) {
        ++pages;
        QProgressDialog *now = dialogs.Progress();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->minimum(), 0);
        EXPECT_EQ(now->maximum(), 100);
        EXPECT_EQ(now->value(), 100);
    });
    c.scanner.CloseSource();
    c.scanner.UnloadSourceManager();
    EXPECT_EQ(pages, 1);
}

TEST(SaneSource, JamEndsWithAnErrorAndNoHalfPage) {
    Watchdog watchdog;
    SaneCase c("read-status-code \"SANE_STATUS_JAMMED\"\n");
    c.host.feeder = true;
    try {
        c.Scan(5, true);
        FAIL() << "a jam passed as the end of the stack";
    } catch (const scan::ETwainError &e) {
        EXPECT_STREQ(e.what(), "TWAIN image transfer failed: paper jam");
    }
    EXPECT_TRUE(c.pages.empty());
}

TEST(SaneSource, CancelMidFeedEndsAsCancelled) {
    Watchdog watchdog;
    SaneCase c("read-limit true\nread-limit-size 4096\n");
    c.host.feeder = true;
    c.host.cancelPage = 3;
    c.Scan(5, true);
    EXPECT_EQ(c.pages.size(), 2u);
    EXPECT_EQ(c.host.transfers, 3);
}

// A cancel while a page is read, from a backend that reads in a thread of its own (as the test
// backend does with a read delay): its read may end as if the page were over. The page is
// cancelled all the same, and the run ends with the pages before it, never as a device error.
// The cancel also comes as a read starts, as when it was pressed between two pages.
TEST(SaneSource, CancelWhileAPageIsReadEndsAsCancelled) {
    Watchdog watchdog;
    for (const bool atOnce : {false, true}) {
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(testing::Message() << (atOnce ? "at once, run " : "mid-page, run ") << run);
            SaneCase c("test-picture \"Color pattern\"\nread-limit true\nread-limit-size 16384\n"
                       "read-delay true\nread-delay-duration 1000\n");
            c.host.feeder = true;
            c.host.cancelPage = 2;
            c.host.cancelAtOnce = atOnce;
            c.Scan(5, true);
            EXPECT_EQ(c.pages.size(), 1u);
        }
    }
}

TEST(SaneSource, NoLibraryAndNoDeviceTakeTheNoScannerRoad) {
    Watchdog watchdog;
    {
        SaneCase c("");
        scan::TSourceManagerLibrary lib = scan::SaneSourceManagerLibrary();
        lib.folder = (c.dir / "nowhere").string();
        c.scanner.SetSourceManagerLibrary(lib);
        EXPECT_FALSE(c.scanner.SourceManagerAvailable());
        c.scanner.UnloadSourceManager();
    }
    SaneCase c("", "");
    EXPECT_FALSE(c.scanner.SourceManagerAvailable());
    c.scanner.UnloadSourceManager();
}

}  // namespace

// The scan run over the feeder: ten JPEG pages in the run's private folder, which goes with the list.
TEST(SaneSource, ScanRunFeederToPdfAndItsFolderGoes) {
    // Only the scanner can hang; the PDF's checks after it take what a busy machine gives them.
    auto watchdog = std::make_optional<Watchdog>();
    SaneCase c("test-picture \"Color pattern\"\n");
    c.host.feeder = true;
    std::string folder;
    {
        scan::TPageFiles files;
        ASSERT_TRUE(scan::ScanPagesToFiles(c.scanner, files, scan::soSharpen | scan::soJpeg, 200));
        watchdog.reset();
        ASSERT_EQ(files.Files.size(), 10u);
        folder = files.Folder->Path();
        EXPECT_EQ(std::filesystem::path(folder).parent_path().parent_path(), platform::SystemTempFolder());
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(files.Files[i], folder + std::to_string(i) + ".JPG");
            QImage page(QString::fromStdString(files.Files[i]));
            EXPECT_NEAR(page.width(), 1654, 1);
            EXPECT_NEAR(page.height(), 2339, 1);
        }
        const QSize size = QImage(QString::fromStdString(files.Files[0])).size();
        if (!testsupport::requireTools({"qpdf", "pdfinfo", "pdfimages"})) return;

        const std::vector<std::string> pageFiles = files.Files;
        // A write failure first: false, no file, the pictures kept for the next try.
        const std::string target = (c.dir.path() / "Scan.pdf").string();
        scan::TImage2PDF form;
        {
            platform::ScopedFileFault fault(platform::FailTimes(target, -1, {platform::FileOp::Write}, ENOSPC));
            QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
            EXPECT_FALSE(form.ConvertImagesToPdf(files.Files, target));
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_EQ(files.Files.size(), 10u);
        }
        ASSERT_TRUE(form.ConvertImagesToPdf(files.Files, target));
        EXPECT_EQ(files.Files, std::vector<std::string>{target});
        EXPECT_EQ(testsupport::runCommand("qpdf --check " + target + " > /dev/null"), 0);
        const std::string out = (c.dir.path() / "out.txt").string();
        ASSERT_EQ(testsupport::runCommand("pdfinfo -f 1 -l 10 " + target + " > " + out), 0);
        const std::string info = testsupport::readFile(out);
        EXPECT_NE(info.find("Pages:           10"), std::string::npos) << info;
        int a4Pages = 0;
        for (std::size_t at = info.find("size:  595 x 842 pts"); at != std::string::npos;
             at = info.find("size:  595 x 842 pts", at + 1))
            ++a4Pages;
        EXPECT_EQ(a4Pages, 10) << info;
        ASSERT_EQ(testsupport::runCommand("pdfimages -list " + target + " > " + out), 0);
        std::istringstream lines(testsupport::readFile(out));
        std::vector<std::string> images;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string page, num, type, width, height, colour;
            if (fields >> page >> num >> type >> width >> height >> colour && type == "image")
                images.push_back(page + " " + width + "x" + height + " " + colour);
        }
        ASSERT_EQ(images.size(), 10u);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(images[i], std::to_string(i + 1) + " " + std::to_string(size.width()) + "x" +
                                     std::to_string(size.height()) + " rgb");
        // Each page shows its scanned picture across the page's width (793 x 1121 of 793 x 1123).
        for (int i = 0; i < 10; ++i) {
            const QImage picture(QString::fromStdString(pageFiles[i]));
            EXPECT_GE(scantest::RenderedPagePsnr(target, i + 1, {{picture, {0, 0, 793, 1121}}}, c.dir.path()), 32.0)
                << "page " << i + 1;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A page that cannot be written ends the run with the error, and its folder is gone all the same.
TEST(SaneSource, ScanRunFailureRemovesItsFolder) {
    Watchdog watchdog;
    SaneCase c("test-picture \"Color pattern\"\n");
    c.host.feeder = true;
    std::vector<std::filesystem::path> created;
    platform::ScopedFileFault fault([&](platform::FileOp op, const std::filesystem::path &path) {
        if (op == platform::FileOp::Create && path.extension() == ".JPG") {
            created.push_back(path);
            return path.filename() == "2.JPG" ? ENOSPC : 0;
        }
        return 0;
    });
    scan::TPageFiles files;
    EXPECT_THROW(scan::ScanPagesToFiles(c.scanner, files, scan::soSharpen | scan::soJpeg, 200), platform::EInOutError);
    EXPECT_TRUE(files.Files.empty());
    ASSERT_EQ(created.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(created[0].parent_path()));
}

// The feeder run with recognition on: the pages go to the workers while the feeder brings the
// next; the test patterns carry no text, and the PDF is whole and valid all the same.
TEST(SaneSource, FeederRunWithRecognitionGivesAValidPdf) {
    auto watchdog = std::make_optional<Watchdog>();
    SaneCase c("test-picture \"Color pattern\"\n");
    c.host.feeder = true;
    ocr::TOcrWorkers workers({});
    scan::TPageFiles files;
    files.Recognition = &workers;
    ASSERT_TRUE(scan::ScanPagesToFiles(c.scanner, files, scan::soSharpen | scan::soJpeg, 200));
    watchdog.reset();
    ASSERT_EQ(files.Files.size(), 10u);
    ASSERT_EQ(files.Recognised.size(), 10u);
    const scan::TScanText text = scan::FinishRecognition(files, false);
    EXPECT_EQ(text.BlankPages, 0);
    EXPECT_TRUE(text.Problem.empty()) << text.Problem;
    ASSERT_EQ(text.Words.size(), 10u);
    if (!testsupport::requireTools({"qpdf", "pdfinfo"})) return;
    const std::string target = (c.dir.path() / "Scan.pdf").string();
    scan::TImage2PDF form;
    form.Words = text.Words;
    ASSERT_TRUE(form.ConvertImagesToPdf(files.Files, target));
    EXPECT_EQ(testsupport::runCommand("qpdf --check " + target + " > /dev/null"), 0);
    const std::string out = (c.dir.path() / "out.txt").string();
    ASSERT_EQ(testsupport::runCommand("pdfinfo " + target + " > " + out), 0);
    EXPECT_NE(testsupport::readFile(out).find("Pages:           10"), std::string::npos);
}
