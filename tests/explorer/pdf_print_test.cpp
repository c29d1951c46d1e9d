/*
 * Tests PrintFiles, which asks a choice callback for a printer and a copy count, spools every copy
 * of every file through a spooler on a worker pool, and posts its progress as WM_JOBRESULT
 * messages to a window; and SpoolWithLp, which calls lp. ProgressWindow gathers those messages in
 * a Qt event loop until the empty final result comes. SpoolLog stands in for a spooler and records
 * each call under a mutex, as calls may come from the pool's threads. PrivateCups starts its own
 * cupsd on a socket in a temporary folder and points CUPS_SERVER at it, so the last test can print
 * to a real cups-pdf queue and count the pages it writes.
 */
#include "explorer/files/pdf_print.h"

#include "foundation/queued_job.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using foundation::TQueuedExJob;

// A window that keeps the progress texts of WM_JOBRESULT, "" for the final empty result.
class ProgressWindow : public QObject {
public:
    // One entry per result message, in the order they arrive.
    std::vector<std::string> texts;
    // The handle bound to this object is what PrintFiles is given as the target of its messages.
    platform::WindowHandle window{this};
    bool finished = false;

    // Posted events arrive only while events are processed, so the loop pumps them in 10 ms
    // slices; it never returns if no empty result comes.
    void waitUntilFinished()
    {
        while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

protected:
    // Events of other types and messages other than WM_JOBRESULT are ignored. A job that cannot be
    // rebuilt counts as an empty text and so ends the wait.
    void customEvent(QEvent *event) override
    {
        if (event->type() != platform::MessageEvent::eventType()) return;
        auto *message = static_cast<platform::MessageEvent *>(event);
        if (message->message() != platform::WM_JOBRESULT) return;
        auto job = TQueuedExJob::CreateFromMessage(*message);
        std::string text = job ? job->GetResultStr("filename") : "";
        texts.push_back(text);
        if (text.empty()) finished = true;
    }
};

struct SpoolLog {
    std::mutex mutex;
    std::vector<std::string> calls;
    explorer::TPrintSpooler spooler()
    {
        // Every call reports success. The lock keeps pushes from several threads from overlapping.
        return [this](const std::string &printer, const std::string &file) {
            std::lock_guard guard(mutex);
            calls.push_back(printer + " " + file);
            return true;
        };
    }
};

TEST(PrintFiles, TwoFilesTwoCopiesReportEveryStep)
{
    foundation::TWorkerThreadPool pool(10);
    ProgressWindow window;
    SpoolLog log;
    explorer::PrintFiles({"/docs/a.pdf", "/docs/b b.txt"}, window.window.handle(),
                         [] { return explorer::TPrintChoice{"Office", 2}; }, pool, log.spooler(), 0);
    window.waitUntilFinished();
    // Four steps come from 2 files times 2 copies: a heading with the total, one text per copy, a
    // closing notice, then the empty end.
    std::vector<std::string> expected = {"Drucken von 4",      "Drucken von 1 von 4", "Drucken von 2 von 4",
                                         "Drucken von 3 von 4", "Drucken von 4 von 4",
                                         "Programm schliessen, das kann dauern..", ""};
    EXPECT_EQ(window.texts, expected);
    // The expected order has both copies of a file spooled before the next file.
    std::vector<std::string> spooled = {"Office /docs/a.pdf", "Office /docs/a.pdf", "Office /docs/b b.txt",
                                        "Office /docs/b b.txt"};
    EXPECT_EQ(log.calls, spooled);
}

TEST(PrintFiles, CancelledDialogOrNoFilesPrintNothing)
{
    foundation::TWorkerThreadPool pool(1);
    SpoolLog log;
    int asked = 0;
    auto cancel = [&] {
        ++asked;
        return std::optional<explorer::TPrintChoice>();
    };
    // Window handle 0 gives no window to report to.
    explorer::PrintFiles({"/docs/a.pdf"}, 0, cancel, pool, log.spooler(), 0);
    explorer::PrintFiles({}, 0, cancel, pool, log.spooler(), 0);
    // The choice is asked once, by the one-file call; the empty list returns before asking.
    EXPECT_EQ(asked, 1);  // no dialog for an empty list
    EXPECT_TRUE(log.calls.empty());
}

// The spooler hands names to lp as arguments, never through a shell: a fake lp logs its argv.
TEST(PrintFiles, LpGetsTheFileAsOneArgumentAfterTheOptions)
{
    testsupport::TempDir dir;
    std::string fakeLp = (dir / "lp").string();
    // The fake lp appends each argument on a line of its own to the file named by LP_LOG.
    testsupport::writeFile(fakeLp, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$LP_LOG\"\n");
    ASSERT_EQ(chmod(fakeLp.c_str(), 0755), 0);
    std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
    // The folder goes first on PATH, so "lp" finds the fake.
    testsupport::ScopedEnv pathEnv("PATH", (dir.path().string() + ":" + path).c_str());
    testsupport::ScopedEnv logEnv("LP_LOG", (dir / "argv.txt").string().c_str());
    EXPECT_TRUE(explorer::SpoolWithLp("Office", "-x; rm -rf $(HOME) \"q\".pdf"));
    // Options come first (-d printer, -n 1 copy), then "--", then the name as one line, with the
    // quotes, "$(HOME)" and ";" left as they were.
    EXPECT_EQ(testsupport::readFile(dir / "argv.txt"), "-d\nOffice\n-n\n1\n--\n-x; rm -rf $(HOME) \"q\".pdf\n");
}

// A scheduler of the test's own, on a socket in a temporary folder: the machine's own print
// service (running or not, configured however) plays no part. Stopped when the test ends.
class PrivateCups {
public:
    PrivateCups()
    {
        auto root = dir_.path();
        for (const char *sub : {"root", "state", "cache", "spool", "tmp", "log"})
            std::filesystem::create_directories(root / sub);
        // cupsd refuses files that others may write and runs filters as lp.
        testsupport::runCommand("chmod 755 '" + root.string() + "' '" + (root / "root").string() + "'");
        // The spool folder belongs to group lp with mode 710, the cache is group-writable, and tmp
        // is world-writable with the sticky bit.
        testsupport::runCommand("chgrp lp '" + (root / "spool").string() + "' '" + (root / "cache").string() +
                                "' && chmod 710 '" + (root / "spool").string() + "' && chmod 775 '" +
                                (root / "cache").string() + "' && chmod 1777 '" + (root / "tmp").string() + "'");
        socket_ = (root / "cups.sock").string();
        // The scheduler listens only on the socket in the temporary folder, and its policy lets
        // every request through.
        testsupport::writeFile(root / "cupsd.conf", "Listen " + socket_ +
                                                        "\nLogLevel warn\n<Location />\n  Order allow,deny\n"
                                                        "  Allow all\n</Location>\n<Policy default>\n"
                                                        "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                                        "</Policy>\n");
        std::string files;
        for (auto [key, sub] : {std::pair{"ServerRoot", "root"}, {"StateDir", "state"}, {"CacheDir", "cache"},
                                {"RequestRoot", "spool"}, {"TempDir", "tmp"}})
            files += std::string(key) + " " + (root / sub).string() + "\n";
        for (const char *log : {"AccessLog", "ErrorLog", "PageLog"})
            files += std::string(log) + " " + (root / "log" / log).string() + "\n";
        testsupport::writeFile(root / "cups-files.conf", files + "SystemGroup root\n");
        // cupsd runs in the foreground but is sent to the background by the shell, whose $! is
        // written to a file so the destructor can stop it.
        testsupport::runCommand("cupsd -f -c '" + (root / "cupsd.conf").string() + "' -s '" +
                                (root / "cups-files.conf").string() + "' >/dev/null 2>&1 & echo $! > '" +
                                (root / "pid").string() + "'");
        // An empty or unreadable pid file gives 0, and the destructor then kills nothing.
        pid_ = std::atoi(testsupport::readFile(root / "pid").c_str());
        // From here on, lp, lpstat and lpadmin run by this process talk to this scheduler.
        env_ = std::make_unique<testsupport::ScopedEnv>("CUPS_SERVER", socket_.c_str());
    }
    ~PrivateCups()
    {
        if (pid_ > 0) testsupport::runCommand("kill " + std::to_string(pid_) + " 2>/dev/null");
    }
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Waits until the scheduler answers, within a bound far above its start-up time.
    bool waitUntilRunning() const
    {
        // 600 tries 100 ms apart wait up to about 60 seconds.
        for (int i = 0; i < 600; ++i) {
            if (testsupport::runCommand("lpstat -r >/dev/null 2>&1") == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // A scheduler that answers may still be loading its backends and refuse a new queue for a
    // moment (seen while other schedulers started on the same machine): asked again a few times.
    bool addPdfQueue(const std::string &name) const
    {
        std::string out = (dir_.path() / "lpadmin.txt").string();
        // Up to 20 tries 250 ms apart; each attempt's output goes to lpadmin.txt for errorLog.
        for (int i = 0; i < 20; ++i) {
            if (testsupport::runCommand("lpadmin -p " + name + " -v cups-pdf:/ -E "
                                        "-P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >'" + out + "' 2>&1") == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }
    std::string errorLog() const
    {
        return testsupport::readFile(dir_ / "log" / "ErrorLog") + testsupport::readFile(dir_ / "lpadmin.txt");
    }

private:
    // Declared first, so destroyed last, after the destructor body has stopped cupsd and env_ is
    // gone.
    testsupport::TempDir dir_;
    std::string socket_;
    int pid_ = 0;
    std::unique_ptr<testsupport::ScopedEnv> env_;
};

// A real CUPS queue that writes PDF files (cups-pdf): what reaches it has the input's pages.
TEST(PrintFiles, RealCupsPdfQueuePrintsThePages)
{
    if (geteuid() != 0) GTEST_SKIP() << "the cups-pdf backend writes as root only";
    ASSERT_TRUE(testsupport::haveTool("cupsd")) << "cups is installed by scripts/install-deps.sh";
    ASSERT_TRUE(testsupport::haveTool("gs"));
    PrivateCups cups;
    ASSERT_TRUE(cups.waitUntilRunning()) << cups.errorLog();
    ASSERT_TRUE(cups.addPdfQueue("OrvikTestPDF")) << cups.errorLog();
    testsupport::TempDir dir;
    // Three pages, each showing "Page" and its number.
    testsupport::writeFile(dir / "three.ps", "%!PS\n/Helvetica findfont 30 scalefont setfont\n"
                                             "1 1 3 { 100 400 moveto (Page) show 20 string cvs show showpage } for\n");
    std::string pdf = (dir / "orvik-print-test.pdf").string();
    ASSERT_EQ(testsupport::runCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile='" + pdf +
                                      "' '" + (dir / "three.ps").string() + "'"),
              0);
    std::filesystem::path outDir = std::filesystem::path(getenv("HOME") ? getenv("HOME") : "/root") / "PDF";
    std::error_code ec;
    // Files left by earlier runs are removed first so they cannot pass for this run's output; ec
    // keeps a missing folder from throwing.
    for (auto &old : std::filesystem::directory_iterator(outDir, ec))
        if (old.path().filename().string().starts_with("orvik-print-test")) std::filesystem::remove(old.path(), ec);

    foundation::TWorkerThreadPool pool(10);
    ProgressWindow window;
    // The real lp spooler with one copy, sent to the private queue.
    explorer::PrintFiles({pdf}, window.window.handle(), [] { return explorer::TPrintChoice{"OrvikTestPDF", 1}; },
                         pool, explorer::SpoolWithLp, 0);
    window.waitUntilFinished();

    // The queue works in the background and writes its file after creating it: wait until the
    // file is whole (pdfinfo reads it), within a bound far above the time a job takes.
    std::filesystem::path printed;
    bool whole = false;
    // Up to 1200 tries 100 ms apart, about two minutes; the last matching name in the folder is
    // taken.
    for (int i = 0; i < 1200 && !whole; ++i) {
        for (auto &entry : std::filesystem::directory_iterator(outDir, ec))
            if (entry.path().filename().string().starts_with("orvik-print-test")) printed = entry.path();
        whole = !printed.empty() &&
                testsupport::runCommand("pdfinfo '" + printed.string() + "' >/dev/null 2>&1") == 0;
        if (!whole) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(printed.empty()) << "nothing arrived in " << outDir;
    // The printed file must report exactly three pages, as many as the PostScript draws.
    ASSERT_EQ(testsupport::runCommand("pdfinfo '" + printed.string() + "' | grep -q '^Pages: *3$'"), 0);
    std::filesystem::remove(printed, ec);
}

}  // namespace
