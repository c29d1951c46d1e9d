#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "fake_source_manager.h"
#include "scan/scan_run.h"
#include "scan/scanner.h"
#include "ui/html_label.h"

#include <QApplication>
#include <QDialog>

namespace scan_test {
namespace {

using scan::TScanner;

struct ScanRun {
    FakeSourceManager dsm;
    TScanner scanner;
    std::vector<std::pair<int, int>> pages;  // dpi of each page handed on

    ScanRun() { scanner.SetSourceManagerLibrary(dsm.Library()); }

    scan::TPageEvent Collect() {
        return [this](platform::HGLOBAL dib, std::uint16_t x, std::uint16_t y, int) {
            EXPECT_NE(dib, nullptr);
            dsm.log.push_back("page");
            pages.emplace_back(x, y);
        };
    }
    void OpenAndAcquire(bool showUI = false) {
        scanner.SetShowUI(showUI);
        scanner.SetImageFormat(5);
        scanner.LoadSourceManager();
        scanner.OpenSource();
        scanner.Acquire(0, Collect());
    }
};

TEST(TScanner, ProductNameIsCutTo32Characters) {
    ScanRun r;
    r.scanner.SetProductName(std::string(40, 'K'));
    EXPECT_EQ(std::string(r.scanner.AppIdentity().ProductName), std::string(32, 'K'));
    EXPECT_EQ(+r.scanner.AppIdentity().ProtocolMinor, 5);
    EXPECT_EQ(+r.scanner.AppIdentity().SupportedGroups, 3u);
}

TEST(TScanner, OnlyOneScannerObject) {
    TScanner first;
    try {
        TScanner second;
        FAIL() << "a second scanner was made";
    } catch (const scan::EScannerError &e) {
        EXPECT_STREQ(e.what(), "Only one scanner object is permitted");
    }
}

TEST(TScanner, AddPathDelimiter) {
    const std::pair<const char *, const char *> cases[] = {
        {"", ""}, {"/usr/lib/", "/usr/lib/"}, {"/usr/lib", "/usr/lib/"}, {"C", "C/"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(scan::AddPathDelimiter(in), out) << in;
}

TEST(TScanner, CloseRequestBeforeAnyPageEndsWithoutPages) {
    ScanRun r;
    r.dsm.onEnable = {MSG_CLOSEDSREQ};
    r.OpenAndAcquire();
    EXPECT_TRUE(r.pages.empty());
    EXPECT_EQ(r.dsm.Count("DISABLEDS"), 1);
    r.scanner.CloseSource();
    EXPECT_EQ(+r.scanner.SourceIdentity().Id, 0u);
}

TEST(TScanner, ThreePagesInOneTransferEachEndedAfterItsPage) {
    ScanRun r;
    r.dsm.pages = 3;
    r.OpenAndAcquire();
    ASSERT_EQ(r.pages.size(), 3u);
    EXPECT_EQ(r.pages[0], std::make_pair(200, 300));
    EXPECT_EQ(r.dsm.Calls({"NATIVEXFER", "page", "ENDXFER", "RESET"}),
              (std::vector<std::string>{"NATIVEXFER", "page", "ENDXFER", "NATIVEXFER", "page", "ENDXFER",
                                        "NATIVEXFER", "page", "ENDXFER"}));
    EXPECT_EQ(r.dsm.state, 4);
}

TEST(TScanner, CancelOfTheSecondPageEndsAfterOnePage) {
    ScanRun r;
    r.dsm.pages = 3;
    r.dsm.script["NATIVEXFER"] = {TWRC_XFERDONE, TWRC_CANCEL};
    r.OpenAndAcquire();
    EXPECT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(r.dsm.Calls({"NATIVEXFER", "ENDXFER", "RESET"}),
              (std::vector<std::string>{"NATIVEXFER", "ENDXFER", "NATIVEXFER", "ENDXFER", "RESET"}));
    r.scanner.CloseSource();
}

TEST(TScanner, CapabilitiesAreSentOnceWithShowUIAndAgainWithout) {
    const TW_UINT16 negotiated[] = {ICAP_XRESOLUTION, ICAP_YRESOLUTION, ICAP_PIXELTYPE, ICAP_BITDEPTH, CAP_INDICATORS};
    for (bool showUI : {true, false}) {
        ScanRun r;
        r.OpenAndAcquire(showUI);
        for (TW_UINT16 cap : negotiated) {
            const auto n = std::count_if(r.dsm.capsSet.begin(), r.dsm.capsSet.end(),
                                         [&](const auto &c) { return c.first == cap; });
            EXPECT_EQ(n, showUI ? 1 : 2) << "cap " << cap << " showUI " << showUI;
        }
        // Open sends transfer mechanism, count and units first, in that order.
        ASSERT_GE(r.dsm.capsSet.size(), 3u);
        EXPECT_EQ(r.dsm.capsSet[0], std::make_pair(ICAP_XFERMECH, TW_UINT32{0}));
        EXPECT_EQ(r.dsm.capsSet[1], std::make_pair(CAP_XFERCOUNT, TW_UINT32{0xFFFF}));
        EXPECT_EQ(r.dsm.capsSet[2], std::make_pair(ICAP_UNITS, TW_UINT32{0}));
        EXPECT_EQ(r.dsm.capsSet[3], std::make_pair(ICAP_XRESOLUTION, TW_UINT32{200}));
        EXPECT_EQ(r.dsm.capsSet[5], std::make_pair(ICAP_PIXELTYPE, TW_UINT32{TWPT_RGB}));
        EXPECT_EQ(r.dsm.capsSet[6], std::make_pair(ICAP_BITDEPTH, TW_UINT32{24}));
    }
}

TEST(TScanner, DefaultSourceMissingFromTheListLeavesNoSelection) {
    ScanRun r;
    r.dsm.defaultSource = "Another Scanner";
    r.scanner.LoadSourceManager();
    EXPECT_EQ(r.scanner.SelectedSource(), -1);
    EXPECT_THROW(r.scanner.OpenSource(), platform::EListError);
    EXPECT_EQ(r.dsm.Count("OPENDS"), 0);
}

TEST(TScanner, FailuresOfTheSetUpKeepTheirTexts) {
    struct Case {
        const char *call;
        const char *text;
    };
    const Case cases[] = {
        {"OPENDSM", "Unable to open TWAIN source manager"},
        {"GETDEFAULT", "Unable to get TWAIN default source"},
    };
    for (const Case &c : cases) {
        ScanRun r;
        r.dsm.script[c.call] = {TWRC_FAILURE};
        try {
            r.scanner.LoadSourceManager();
            ADD_FAILURE() << c.call;
        } catch (const scan::EScannerError &e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        r.scanner.UnloadSourceManager();
        r.dsm.script[c.call] = {TWRC_FAILURE};
        EXPECT_FALSE(r.scanner.SourceManagerAvailable()) << c.call;
    }
    ScanRun r;
    r.dsm.script["OPENDS"] = {TWRC_FAILURE};
    r.scanner.LoadSourceManager();
    EXPECT_THROW(r.scanner.OpenSource(), scan::ETwainError);
    try {
        r.scanner.Acquire(0, r.Collect());
        ADD_FAILURE();
    } catch (const scan::EScannerError &e) {
        EXPECT_STREQ(e.what(), "TWAIN source must be open; OpenSource not called");
    }
}

TEST(TScanner, MissingLibraryIsNoSourceManager) {
    TScanner scanner;
    scan::TSourceManagerLibrary lib;
    lib.folder = "/nonexistent";
    lib.load = [](const std::string &) { return false; };
    scanner.SetSourceManagerLibrary(lib);
    try {
        scanner.LoadSourceManager();
        FAIL();
    } catch (const scan::EScannerError &e) {
        EXPECT_STREQ(e.what(), "LoadLibrary(/nonexistent/libsane.so.1) failed");
    }
    EXPECT_FALSE(scanner.SourceManagerAvailable());
}

TEST(TScanner, EnableFailureIsCancelAndStillDisables) {
    ScanRun r;
    r.dsm.script["ENABLEDS"] = {TWRC_FAILURE};
    r.scanner.LoadSourceManager();
    r.scanner.OpenSource();
    try {
        r.scanner.Acquire(0, r.Collect());
        FAIL();
    } catch (const scan::ETwainErrorCancel &e) {
        EXPECT_STREQ(e.what(), "");
    }
    EXPECT_EQ(r.dsm.Count("DISABLEDS"), 1);
}

TEST(TScanner, InvalidImageFormatClosesTheSourceAtOpen) {
    ScanRun r;
    r.scanner.SetImageFormat(6);
    r.scanner.LoadSourceManager();
    r.scanner.OpenSource();
    EXPECT_EQ(+r.scanner.SourceIdentity().Id, 0u);
    EXPECT_EQ(r.dsm.Count("CLOSEDS"), 1);
}

TEST(TScanner, FeederRuleSwitchesALoadedFeederOff) {
    {
        ScanRun r;
        r.dsm.feederLoaded = true;
        r.dsm.feederEnabled = 1;
        r.scanner.LoadSourceManager();
        r.scanner.OpenSource();
        EXPECT_EQ(r.dsm.feederEnabled, 0u);
        EXPECT_TRUE(r.scanner.EnableFeeder());
        EXPECT_EQ(r.dsm.feederEnabled, 1u);
    }
    // A source that cannot tell whether paper is in leaves the feeder as it is.
    ScanRun unknown;
    unknown.dsm.feederEnabled = 1;
    unknown.scanner.LoadSourceManager();
    unknown.scanner.OpenSource();
    EXPECT_EQ(unknown.dsm.feederEnabled, 1u);
}

// Mended: image info that keeps failing ended in an endless loop.
TEST(TScanner, ImageInfoFailingAgainAndAgainEndsWithAnError) {
    {
        ScanRun r;
        r.dsm.pages = 2;
        r.dsm.script["IMAGEINFO"] = {TWRC_FAILURE, TWRC_FAILURE, TWRC_FAILURE, TWRC_FAILURE};
        r.dsm.failCondition = TWCC_PAPERJAM;
        try {
            r.OpenAndAcquire();
            FAIL();
        } catch (const scan::ETwainError &e) {
            EXPECT_STREQ(e.what(), "Unable to get TWAIN image information: paper jam");
        }
        EXPECT_EQ(r.dsm.Count("IMAGEINFO"), scan::kImageInfoAttempts);
        EXPECT_EQ(r.dsm.Count("RESET"), 1);
        EXPECT_NO_THROW(r.scanner.CloseSource());
    }
    // Two failures and then an answer still transfer the page.
    ScanRun again;
    again.dsm.script["IMAGEINFO"] = {TWRC_FAILURE, TWRC_FAILURE};
    again.OpenAndAcquire();
    EXPECT_EQ(again.pages.size(), 1u);
}

// Mended: a failing page handler left the source transferring, so closing it failed and
// "Unable to close TWAIN data source" replaced the handler's error.
TEST(TScanner, PageHandlerFailureEndsTheTransferAndKeepsItsError) {
    ScanRun r;
    r.dsm.pages = 3;
    r.scanner.SetShowUI(false);
    r.scanner.LoadSourceManager();
    r.scanner.OpenSource();
    try {
        r.scanner.Acquire(0, [](platform::HGLOBAL, std::uint16_t, std::uint16_t, int) {
            throw std::runtime_error("disk full");
        });
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
    EXPECT_EQ(r.dsm.Calls({"NATIVEXFER", "ENDXFER", "RESET", "DISABLEDS"}),
              (std::vector<std::string>{"NATIVEXFER", "ENDXFER", "RESET", "DISABLEDS"}));
    EXPECT_NO_THROW(r.scanner.CloseSource());
    EXPECT_EQ(+r.scanner.SourceIdentity().Id, 0u);
}

// Mended: a transfer that failed (a jam) ended the scan as if the stack were done.
TEST(TScanner, FailedTransferIsAnError) {
    ScanRun r;
    r.dsm.pages = 3;
    r.dsm.script["NATIVEXFER"] = {TWRC_XFERDONE, TWRC_FAILURE};
    r.dsm.failCondition = TWCC_PAPERJAM;
    try {
        r.OpenAndAcquire();
        FAIL();
    } catch (const scan::ETwainError &e) {
        EXPECT_STREQ(e.what(), "TWAIN image transfer failed: paper jam");
    }
    EXPECT_EQ(r.pages.size(), 1u);
    EXPECT_NO_THROW(r.scanner.CloseSource());
}

TEST(TScanner, CloseFailureRaises) {
    ScanRun r;
    r.scanner.LoadSourceManager();
    r.scanner.OpenSource();
    r.dsm.script["CLOSEDS"] = {TWRC_FAILURE};
    try {
        r.scanner.CloseSource();
        FAIL();
    } catch (const scan::ETwainError &e) {
        EXPECT_STREQ(e.what(), "Unable to close TWAIN data source");
    }
    EXPECT_NE(+r.scanner.SourceIdentity().Id, 0u);
}

// Mended: the loop of an enabled source swallowed the application's quit request.
TEST(TScanner, QuitRequestEndsTheLoopAndIsMadeAgain) {
    ScanRun r;
    r.dsm.onEnable.clear();  // a source whose dialog stays open
    bool acquired = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(20, [] { QCoreApplication::exit(7); });
        r.OpenAndAcquire();
        acquired = true;
    });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(acquired);
    // The request was made again: the next loop of the application ends with it at once.
    QTimer safety;  // ends with the test, so it cannot reach a later test's loop
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    safety.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_EQ(r.dsm.Count("DISABLEDS"), 1);
    EXPECT_NO_THROW(r.scanner.CloseSource());
}

// The scan asks for a file name only when a scanner is there: a source manager that does not
// load, or one without sources, is told at once with the scan road's words.
TEST(ScannerFound, OnlyWithASourceAndSaysSoOtherwise) {
    const struct {
        std::vector<std::string> sources;
        bool loads, found;
    } cases[] = {{{"Fake Scanner"}, true, true}, {{}, true, false}, {{"Fake Scanner"}, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sources.size() << c.loads);
        ScanRun r;
        r.dsm.sources = c.sources;
        if (!c.loads) {
            scan::TSourceManagerLibrary lib;
            lib.folder = "/nonexistent";
            lib.load = [](const std::string &) { return false; };
            r.scanner.SetSourceManagerLibrary(lib);
        }
        QString shown;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                for (const ui::TSBHTM *label : box->findChildren<ui::TSBHTM *>()) shown += label->GetHtmlText();
                box->reject();
            }
        });
        EXPECT_EQ(scan::ScannerFound(r.scanner), c.found);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.contains(QStringLiteral("Es wurde <b>kein Scanner</b> gefunden.")), !c.found) << shown.toStdString();
    }
}

}  // namespace
}  // namespace scan_test
