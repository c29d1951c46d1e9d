#pragma once

#include "platform/qt/messages.h"

#include <QStringList>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace explorer {

// Counts the files below the document folders in the background and posts the total to the
// window as WM_FILECOUNT (WParam = count). Every Start makes a new counting thread; earlier ones
// go on, and the window keeps whichever count arrives last. Folder symlinks are not followed, so
// a link back up the tree cannot make a count endless or count a tree twice.
class TSummaryThreads {
public:
    // How long the end of the program waits for a counting thread that was told to stop.
    static constexpr int StopWaitMs = 2000;

    TSummaryThreads() = default;
    // Tells every counting thread to stop and joins it; they stop at their next entry. One held
    // up longer than StopWaitMs (a file system that hangs) is left to end on its own: it holds
    // nothing of ours and posts nothing once told to stop.
    ~TSummaryThreads();
    TSummaryThreads(const TSummaryThreads &) = delete;
    TSummaryThreads &operator=(const TSummaryThreads &) = delete;

    // Counts the files of the non-empty folders for window.
    void Start(platform::HWND window, const QStringList &folders);
    // Running or finished threads not yet joined.
    int Count();

    // The counting itself: files (not folders) below the folders; stops early when abort is set.
    static std::uint64_t CountFiles(const QStringList &folders, const std::atomic<bool> &abort);

private:
    struct Counter {
        std::atomic<bool> abort{false};
        std::atomic<bool> finished{false};
        std::thread thread;
    };
    void reapFinished();

    std::mutex mutex_;
    std::list<std::shared_ptr<Counter>> counters_;
};

}  // namespace explorer
