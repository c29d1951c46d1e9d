/*
 * Checks the file counting behind TSummaryThreads. The fixture builds seven files in folders a and
 * b, plus two directory symlinks. CountReceiver records the wParam of each WM_FILECOUNT posted to
 * its window handle. The tests pump the Qt event loop until a count arrives or the threads are
 * gone. They cover the total over several folders, the static CountFiles with an empty folder or a
 * preset stop flag, and threads started for a window that no longer exists.
 */
#include "explorer/app/summary_thread.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using explorer::TSummaryThreads;

// Receives posted platform messages as Qt custom events; window wraps this object so its handle
// can be given to Start.
class CountReceiver : public QObject {
public:
    std::vector<platform::WPARAM> counts;
    platform::WindowHandle window{this};

protected:
    // Anything that is not a platform MessageEvent, or carries another message, is ignored, so
    // counts holds only file-count posts.
    void customEvent(QEvent *event) override {
        if (event->type() != platform::MessageEvent::eventType())
            return;
        auto *message = static_cast<platform::MessageEvent *>(event);
        if (message->message() == platform::WM_FILECOUNT)
            counts.push_back(message->wParam());
    }
};

QString q(const std::filesystem::path &p) { return QString::fromStdString(p.string()); }

class SummaryThreadTest : public testing::Test {
protected:
    SummaryThreadTest() {
        // Three files under a and four under b; 3.txt and 7.jpg are included, so counting is not
        // limited to PDFs.
        for (const char *file : {"a/1.pdf", "a/x/2.pdf", "a/x/y/3.txt", "b/4.pdf", "b/5.pdf", "b/z/6.pdf", "b/z/7.jpg"}) {
            std::filesystem::create_directories((dir / file).parent_path());
            testsupport::writeFile(dir / file, "x");
        }
        // A folder link back up the tree, and one to the other folder: neither is followed.
        std::filesystem::create_directory_symlink(dir / "a", dir / "a/x/y/loop");
        std::filesystem::create_directory_symlink(dir / "b", dir / "a/other");
    }
    testsupport::TempDir dir;
};

TEST_F(SummaryThreadTest, CountsTheFilesBelowEveryFolderAndPostsTheTotal) {
    CountReceiver receiver;
    {
        TSummaryThreads threads;
        // The empty path and the missing folder add nothing. The expected 7 is exactly the files
        // under a and b, so neither symlink is followed; the loop link or a/other would raise it.
        threads.Start(receiver.window.handle(), {q(dir / "a"), "", q(dir / "b"), q(dir / "missing")});
        while (receiver.counts.empty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // One post carrying the whole total, not one per folder.
    EXPECT_EQ(receiver.counts, std::vector<platform::WPARAM>{7});
}

TEST_F(SummaryThreadTest, EmptyFoldersCountZeroAndAStopEndsTheCount) {
    std::atomic<bool> go{false}, stop{true};
    testsupport::TempDir empty;
    // The flag asks for a stop: false lets the empty folder be counted through to 0, while true
    // before the call makes even a and b give 0.
    EXPECT_EQ(TSummaryThreads::CountFiles({q(empty.path())}, go), 0u);
    EXPECT_EQ(TSummaryThreads::CountFiles({q(dir / "a"), q(dir / "b")}, stop), 0u);
}

TEST_F(SummaryThreadTest, ThreadsForAWindowThatHasGoneEndAndAreJoined) {
    TSummaryThreads threads;
    // Holds the handle of a receiver that is destroyed when the block ends.
    platform::HWND gone;
    {
        CountReceiver receiver;
        gone = receiver.window.handle();
    }
    threads.Start(gone, {q(dir / "a")});
    threads.Start(gone, {q(dir / "b")});
    // Count reaches zero only once both threads have ended and been joined, so leaving this loop
    // is the check.
    while (threads.Count() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace
